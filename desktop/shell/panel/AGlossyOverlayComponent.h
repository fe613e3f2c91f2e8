#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The glass over the LCD: draws its reflection picture and never takes a mouse hit, so every
// click and drag reaches the LCD and the controls beneath.
class AGlossyOverlayComponent : public juce::Component
{
public:
    AGlossyOverlayComponent();
    bool hitTest(int x, int y) override;
    void paint(juce::Graphics& g) override;
    void resized() override {}

private:
    juce::Image fImage; // the picture at the glass's size
};
