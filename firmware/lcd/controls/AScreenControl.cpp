/*
 * Stores a range-checked integer value and a list of listeners for LCD controls. SetValue(float)
 * funnels into SetValue(int), the one place where the range is checked and the widget is marked
 * dirty. NotifyListeners is protected and is left for derived controls to call.
 */
#include "firmware/lcd/controls/AScreenControl.h"

#include <cmath>

#include "firmware/lcd/controls/AScreenControlListener.h"

AScreenControl::AScreenControl(const ARect& bounds, ARange range, int value, AScreenWidget* parent)
    : AScreenWidget(bounds, parent, kDisplayColorNavy, kDisplayColorBlack, kDisplayColorWhite),
      fValue(value),
      fRange(range)
{
    Frame(true, 1);
}

AScreenControl::~AScreenControl() = default;

void AScreenControl::Draw(ADisplay& display)
{
    AScreenWidget::Draw(display);
}

bool AScreenControl::SetValue(int value)
{
    // Both bounds are inclusive: range 0 to 1 accepts 0 and 1 but refuses 2, leaving the value
    // unchanged.
    if (value < fRange.fLower || value > fRange.fUpper)
        return false;
    fValue = value;
    SetDirty();
    return true;
}

bool AScreenControl::SetValue(float value)
{
    // Truncation toward zero; a value no int can hold (or NaN) lies outside every range.
    if (!(std::fabs(value) < 2147483648.0f))
        return false;
    // 0.9 becomes 0 and -1.7 becomes -1.
    return SetValue(static_cast<int>(value));
}

float AScreenControl::FloatValue() const
{
    return static_cast<float>(fValue);
}

void AScreenControl::AddListener(AScreenControlListener* listener)
{
    fListeners.push_back(listener);
}

void AScreenControl::NotifyListeners(float newValue, float delta)
{
    for (AScreenControlListener* listener : fListeners)
    {
        // Null entries stay in the list but are skipped here.
        if (listener != nullptr)
            listener->ScreenControlChanged(newValue, delta, fControlIdentifier);
    }
}
