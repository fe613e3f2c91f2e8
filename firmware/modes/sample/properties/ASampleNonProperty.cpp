/*
 * Fills a soft-key slot with a handler whose range is 0 to 0, with no getter or setter, and whose
 * reads and edits all do nothing.
 */
#include "firmware/modes/sample/properties/ASampleNonProperty.h"

ASampleNonProperty::ASampleNonProperty(const char* name, ValueFormatter formatter)
    : ASamplePropertyHandler(name, 0, 0, AProperty::kStepUnits, formatter, nullptr, nullptr, false)
{
}

// These overrides never reach CallGetter or CallSetter, so even a null sample throws nothing here.
int ASampleNonProperty::Value(ASample*) const
{
    return 0;
}

std::string ASampleNonProperty::FormattedValue(ASample*) const
{
    return std::string();
}

bool ASampleNonProperty::Selectable() const
{
    return false;
}

void ASampleNonProperty::Increment(ASample*, int) const {}
void ASampleNonProperty::Set(ASample*, float) const {}
