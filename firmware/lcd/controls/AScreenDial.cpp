#include "firmware/lcd/controls/AScreenDial.h"

#include <cmath>

#include "firmware/lcd/display/ADisplay.h"

AScreenDial::AScreenDial(const ARect& bounds, const ARect& circle, AScreenWidget* parent)
    : AScreenControl(bounds, ARange(0, 1), 0, parent), fCenter(0, 0), fIndicatorEnd(0, 0)
{
    SetDialBounds(circle);
    SetValue(0.0f);
    SetErase(true);
}

void AScreenDial::SetDialBounds(const ARect& circle)
{
    fCircle = circle;
    if (fCircle.Height() != fCircle.Width())
        fCircle.fSize.fHeight = fCircle.Width();
    fCenter = APoint(fCircle.Left() + fCircle.Width() / 2, fCircle.Top() + fCircle.Height() / 2);
}

float AScreenDial::WrapIntoRange(float value, float lower, float upper)
{
    const float size = upper - lower;
    // A range without extent (or an inverted one) cannot wrap anything, and a value that
    // is not finite has no place on the dial: both sit at the lower end.
    if (!(size > 0.0f) || !std::isfinite(value) || !std::isfinite(size))
        return lower;

    // Jump close first, so a far-away value does not take millions of steps; then step as
    // the dial always has: up while below the lower end, down while above the upper end.
    if (value < lower)
        value += std::floor((lower - value) / size) * size;
    else if (value > upper)
        value -= std::floor((value - upper) / size) * size;
    for (int guard = 0; lower > value && guard < 8; ++guard)
        value += size;
    for (int guard = 0; value > upper && guard < 8; ++guard)
        value -= size;
    // Precision can defeat the steps for huge bounds; never leave the range.
    if (value < lower)
        value = lower;
    if (value > upper)
        value = upper;
    return value;
}

bool AScreenDial::SetValue(float value)
{
    fPosition = WrapIntoRange(value, static_cast<float>(Range().fLower), static_cast<float>(Range().fUpper));
    CalculateIndicatorEnd();
    SetDirty();
    return true;
}

bool AScreenDial::SetValue(int value)
{
    return AScreenControl::SetValue(value);
}

void AScreenDial::CalculateIndicatorEnd()
{
    const float angle = (fPosition + kZeroPosition) * kPositionRange;
    const float r = static_cast<float>(fCircle.Width() / 2);
    fIndicatorEnd = APoint(static_cast<int>(static_cast<float>(fCenter.fX) + r * std::sin(angle)),
                           static_cast<int>(static_cast<float>(fCenter.fY) - r * std::cos(angle)));
}

void AScreenDial::Draw(ADisplay& display)
{
    if (!IsDirty())
        return;
    AScreenControl::Draw(display);
    display.Ellipse(fCircle);
    display.MoveTo(fCenter);
    display.LineTo(fIndicatorEnd);
    ClearDirty();
}
