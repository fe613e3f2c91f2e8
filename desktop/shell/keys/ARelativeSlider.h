#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A slider that remembers its previous value and the direction of the last drag, so an endless
// rotary dial reports how far it was turned, across its wrap point, instead of where it stands.
class ARelativeSlider : public juce::Slider
{
public:
    explicit ARelativeSlider(const juce::String& name);

    // Records the current value as the last one, then sets the value as the base slider does.
    void setValue(double newValue, juce::NotificationType notification = juce::sendNotificationAsync);
    void mouseDrag(const juce::MouseEvent& event) override;

    bool IsIncreasing() const { return fIncreasing; }
    // The signed change of the last value change, measured the way the dial turned.
    double OffsetFromLastValue() const;
    double LastValue() const { return fLastValue; }

    // The direction rule of a drag step from the last mouse position to (x, y); also used by
    // mouseDrag. Exposed for tests.
    void NoteDragTo(int x, int y);

private:
    bool fIncreasing = true;
    double fLastValue = 0.0;
    int32_t fLastMouseX = 0;
    int32_t fLastMouseY = 0;
};
