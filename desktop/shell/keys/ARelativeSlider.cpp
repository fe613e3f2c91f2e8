/*
 * Tracks the previous value and the direction of the last drag step, so that OffsetFromLastValue
 * can give a signed change even across the range's wrap point.
 */
#include "desktop/shell/keys/ARelativeSlider.h"

#include <cmath>

ARelativeSlider::ARelativeSlider(const juce::String& name) : juce::Slider(name)
{
}

void ARelativeSlider::setValue(double newValue, juce::NotificationType notification)
{
    // The old value is stored first, so that the offset afterwards measures exactly this change.
    fLastValue = getValue();
    juce::Slider::setValue(newValue, notification);
}

void ARelativeSlider::NoteDragTo(int x, int y)
{
    switch (getSliderStyle())
    {
    case LinearHorizontal:
    case LinearBar:
    case RotaryHorizontalDrag:
    case TwoValueHorizontal:
    case ThreeValueHorizontal:
        // Rightward motion counts as increasing; no horizontal motion counts as decreasing.
        fIncreasing = x > fLastMouseX;
        break;
    case LinearVertical:
    case LinearBarVertical:
    case RotaryVerticalDrag:
    case TwoValueVertical:
    case ThreeValueVertical:
        // Screen y grows downward, so upward motion counts as increasing, and so does no motion at
        // all.
        fIncreasing = y <= fLastMouseY;
        break;
    case Rotary:
    case RotaryHorizontalVerticalDrag:
    {
        const int cx = getWidth() / 2;
        const int cy = getHeight() / 2;
        const float p1x = static_cast<float>(fLastMouseX - cx);
        const float p1y = static_cast<float>(cy - fLastMouseY);
        const float p2x = static_cast<float>(x - cx);
        const float p2y = static_cast<float>(cy - y);
        // Angles are measured around the centre with y pointing up, so a fall in angle, a
        // clockwise step, counts as increasing.
        fIncreasing = std::atan2(p2y, p2x) - std::atan2(p1y, p1x) < 0.0f;
        // Left of the centre the angle jumps between +pi and -pi on the centre row.
        if ((p1y == 0.0f || p2y == 0.0f) && p1x < 0.0f && p2x < 0.0f)
            fIncreasing = p1y < p2y;
        break;
    }
    default:
        break;
    }
    fLastMouseX = x;
    fLastMouseY = y;
}

void ARelativeSlider::mouseDrag(const juce::MouseEvent& event)
{
    NoteDragTo(event.x, event.y);
    // The value is recorded before the base handler moves it, so after the call the offset covers
    // this drag step.
    fLastValue = getValue();
    juce::Slider::mouseDrag(event);
}

double ARelativeSlider::OffsetFromLastValue() const
{
    const double v = getValue();
    const double last = fLastValue;
    if (v == last)
        return 0.0;
    const double minimum = getMinimum();
    const double maximum = getMaximum();
    if (fIncreasing)
        return last > v ? (maximum - last) + (v - minimum) : v - last;
    // This mirrors the case above: falling past the minimum from 10 to 90 gives −20, and a change
    // with no wrap is simply the difference.
    return v > last ? -((maximum - v) + (last - minimum)) : v - last;
}
