#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Draws the horizontal pitch and modulation sliders as a lone thumb travelling over the middle
// 80 % of the width. Vertical sliders are not drawn.
class AModSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    AModSliderLookAndFeel();
    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                          float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;

private:
    juce::Image fThumbImage;
};
