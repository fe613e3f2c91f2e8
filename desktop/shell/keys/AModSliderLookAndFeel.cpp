/*
 * Draws a horizontal slider as a thumb picture, or a rounded grey bar when the picture is missing,
 * over the middle 80 % of the width.
 */
#include "desktop/shell/keys/AModSliderLookAndFeel.h"

#include "desktop/shell/panel/APanelImages.h"

AModSliderLookAndFeel::AModSliderLookAndFeel() : fThumbImage(APanelImages::Get("modPitchThumb"))
{
}

void AModSliderLookAndFeel::drawLinearSlider(juce::Graphics& g, int, int, int width, int height, float sliderPos,
                                             float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    // Vertical sliders are left blank, and a zero width is refused before it can divide below.
    if (slider.isVertical() || width <= 0)
        return;
    const int usable = static_cast<int>(width * 0.8);
    const int margin = (width - usable) / 2;
    // sliderPos is mapped from the full width onto the usable span. For example, with width 100,
    // usable is 80 and margin is 10, so sliderPos 0, 50 and 100 put the thumb centre at 10, 50 and
    // 90.
    const int thumbCentre = static_cast<int>(sliderPos / static_cast<float>(width) * static_cast<float>(usable) +
                                             static_cast<float>(margin));
    // Without a picture the thumb is 34 by 11, centred vertically.
    const int thumbWidth = fThumbImage.isValid() ? fThumbImage.getWidth() : 34;
    const int thumbHeight = fThumbImage.isValid() ? fThumbImage.getHeight() : 11;
    const int thumbX = thumbCentre - thumbWidth / 2;
    const int thumbY = height / 2 - thumbHeight / 2;
    if (fThumbImage.isValid())
    {
        g.drawImageAt(fThumbImage, thumbX, thumbY);
    }
    else
    {
        g.setColour(juce::Colours::lightgrey);
        g.fillRoundedRectangle(static_cast<float>(thumbX), static_cast<float>(thumbY), static_cast<float>(thumbWidth),
                               static_cast<float>(thumbHeight), 3.0f);
    }
}
