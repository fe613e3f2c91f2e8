/*
 * Draws a vertical slider as a lit track that is blacked out above the thumb, then the thumb
 * itself. Each part is a picture, or a filled rectangle when its picture is missing.
 */
#include "desktop/shell/keys/AVolumeSliderLookAndFeel.h"

#include "desktop/shell/panel/APanelImages.h"

AVolumeSliderLookAndFeel::AVolumeSliderLookAndFeel()
    : fThumbImage(APanelImages::Get("masterVolumeThumb")), fTrackImage(APanelImages::Get("mvsliderfull"))
{
}

void AVolumeSliderLookAndFeel::drawLinearSlider(juce::Graphics& g, int, int, int width, int height, float sliderPos,
                                                float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    if (slider.isHorizontal())
        return;
    const int trackWidth = fTrackImage.isValid() ? fTrackImage.getWidth() : 8;
    // The track is centred. For example, width 40 with the 8-wide fallback gives x 16.
    const int trackX = width / 2 - trackWidth / 2;
    if (fTrackImage.isValid())
    {
        g.drawImageAt(fTrackImage, trackX, 0);
    }
    else
    {
        // The fallback track is lit over the whole height before the blackout.
        g.setColour(juce::Colour(0xff46c8ff));
        g.fillRect(trackX, 0, trackWidth, height);
    }
    g.setColour(juce::Colours::black);
    // The part above the thumb is hidden. For example, sliderPos 40 blacks out rows 0 to 39,
    // leaving only the lower track lit.
    g.fillRect(trackX, 0, trackWidth, static_cast<int>(sliderPos));
    const int thumbWidth = fThumbImage.isValid() ? fThumbImage.getWidth() : 29;
    const int thumbHeight = fThumbImage.isValid() ? fThumbImage.getHeight() : 7;
    const int thumbX = width / 2 - thumbWidth / 2;
    // The thumb is centred on sliderPos. The 7-high fallback gives half height 3, so sliderPos 40
    // puts its top at 37.
    const int thumbY = static_cast<int>(sliderPos - static_cast<float>(thumbHeight / 2));
    if (fThumbImage.isValid())
    {
        g.drawImageAt(fThumbImage, thumbX, thumbY);
    }
    else
    {
        g.setColour(juce::Colours::lightgrey);
        g.fillRect(thumbX, thumbY, thumbWidth, thumbHeight);
    }
}
