#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Draws the vertical master-volume slider: the lit track, blacked out above the thumb, and the
// thumb. Horizontal sliders are not drawn.
class AVolumeSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    AVolumeSliderLookAndFeel();
    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                          float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;

private:
    juce::Image fThumbImage;
    juce::Image fTrackImage;
};
