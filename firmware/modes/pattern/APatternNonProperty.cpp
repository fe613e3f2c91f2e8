/*
 * Gives a pattern-mode soft key a label and formatter but no stored value: setters do nothing,
 * Value always returns 0, and the shown text is the formatter's text for 0.
 */
#include "firmware/modes/pattern/APatternNonProperty.h"

APatternNonProperty::APatternNonProperty(const char* label, ValueFormatter formatter)
    : APatternPropertyHandler(label, 0, 0, kStepUnits, formatter, nullptr, nullptr, false)
{
}

APatternNonProperty::~APatternNonProperty() = default;

void APatternNonProperty::SetValue(APattern*, int, bool, float, bool) const
{
}

int APatternNonProperty::Value(APattern*, int) const
{
    return 0;
}

void APatternNonProperty::Increment(APattern*, int, int) const
{
}

void APatternNonProperty::Set(APattern*, int, float) const
{
}

std::string APatternNonProperty::FormattedValue(const APattern*, int) const
{
    char buffer[16] = {};
    // A missing formatter, or one that returns null, yields an empty string.
    const char* text = fFormatter != nullptr ? fFormatter(0, buffer, static_cast<int>(sizeof buffer)) : nullptr;
    return text != nullptr ? std::string(text) : std::string();
}
