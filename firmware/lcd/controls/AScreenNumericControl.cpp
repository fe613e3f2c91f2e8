/*
 * Shows a numeric value as centred text and keeps a float beside the integer value that the base
 * control range-checks. Both SetValue overloads end in the float one. It truncates toward zero,
 * lets the base control accept or reject that integer, and stores the float only on acceptance, so
 * FloatValue and Value move together. Draw renders only while the control is dirty and shows Text,
 * which prints the integer or the float by the integer-only flag. Drags are reported as
 * proportional to the bounds, scaled by twice the range's extent.
 */
#include "firmware/lcd/controls/AScreenNumericControl.h"

#include <cmath>
#include <sstream>

#include "firmware/lcd/display/ADisplay.h"

namespace
{
    // Truncation toward zero, for values an int can hold.
    bool TruncatedInt(float value, int& result)
    {
        // Written as a negated less-than so that NaN, which compares false, is rejected along with
        // infinities and every magnitude of 2^31 and up.
        if (!(std::fabs(value) < 2147483648.0f))
            return false;
        result = static_cast<int>(value);
        return true;
    }

    int TruncatedOrZero(float value)
    {
        int result = 0;
        return TruncatedInt(value, result) ? result : 0;
    }
}

AScreenNumericControl::AScreenNumericControl(const ARect& bounds, ARange range, float value, bool integerOnly,
                                             AScreenWidget* parent)
    : AScreenControl(bounds, range, TruncatedOrZero(value), parent), fTextHeight(bounds.Height() - 6)
{
    // If the base control accepts the lower bound, a value rejected on the next line leaves
    // FloatValue at that bound rather than at 0.
    SetValue(static_cast<float>(range.fLower));
    SetValue(value);
    SetDisplayIntegerOnly(integerOnly);
}

bool AScreenNumericControl::SetValue(float value)
{
    int truncated = 0;
    if (!TruncatedInt(value, truncated))
        return false;
    // Example: 3.7 is checked as 3, and -0.5 as 0. When 3 is accepted the base holds 3 and
    // FloatValue becomes 3.7.
    const bool accepted = AScreenControl::SetValue(truncated);
    if (accepted)
        fFloatValue = value;
    return accepted;
}

bool AScreenNumericControl::SetValue(int value)
{
    return SetValue(static_cast<float>(value));
}

float AScreenNumericControl::FloatValue() const
{
    return fFloatValue;
}

bool AScreenNumericControl::MouseDragsAreProportionalToBounds()
{
    return true;
}

int32_t AScreenNumericControl::MouseDragProportion()
{
    // The LCD component divides by this: a range without extent still gives 1.
    const int64_t proportion = 2 * (int64_t(Range().fUpper) - int64_t(Range().fLower));
    // Example: a range of 0..100 gives 200, while 5..5 or an inverted range gives 1. The 64-bit
    // difference keeps a full int range from overflowing before the clamp to INT32_MAX.
    if (proportion < 1)
        return 1;
    return proportion > INT32_MAX ? INT32_MAX : static_cast<int32_t>(proportion);
}

bool AScreenNumericControl::IsDragable()
{
    return true;
}

bool AScreenNumericControl::MouseDown(const APoint&)
{
    return true;
}

std::string AScreenNumericControl::Text() const
{
    std::ostringstream stream;
    if (fIntegerOnly)
        stream << Value();
    else
        stream << FloatValue();
    return stream.str();
}

void AScreenNumericControl::Draw(ADisplay& display)
{
    // A clean control draws nothing, and ClearDirty at the end makes each change draw once.
    if (!IsDirty())
        return;
    const std::string text = Text();
    AScreenControl::Draw(display);
    // Justification and text height change only between this save and the restore, so widgets
    // drawn later see the caller's state.
    const ADisplayState saved = display.State();
    display.SetJustification(kJustifyHorizontallyCentred);
    display.SetTextHeight(fTextHeight);
    display.DrawMultilineText(Bounds(), text);
    display.SetState(saved);
    ClearDirty();
}
