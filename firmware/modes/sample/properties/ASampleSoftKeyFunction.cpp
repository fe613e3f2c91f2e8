/*
 * Turns a soft key into a call on the controller passed in. The handler has no range, no text and
 * no accessors, and it is always selectable.
 */
#include "firmware/modes/sample/properties/ASampleSoftKeyFunction.h"

ASampleSoftKeyFunction::ASampleSoftKeyFunction(const char* label, Function function)
    : ASamplePropertyHandler(label, 0, 0, AProperty::kStepUnits, EmptyFormatter, nullptr, nullptr, true),
      fFunction(function)
{
}

int ASampleSoftKeyFunction::Value(ASample*) const
{
    return 0;
}

bool ASampleSoftKeyFunction::Selectable() const
{
    return true;
}

void ASampleSoftKeyFunction::operator()(ASampleModeController* controller) const
{
    // A null controller or a null function makes the call do nothing.
    if (controller != nullptr && fFunction != nullptr)
        (controller->*fFunction)();
}
