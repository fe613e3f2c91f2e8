#include "desktop/shell/panel/AGlossyOverlayComponent.h"

#include "desktop/shell/panel/APanelImages.h"

namespace
{
    constexpr int kWidth = 599;
    constexpr int kHeight = 255;
}

AGlossyOverlayComponent::AGlossyOverlayComponent()
{
    // The picture is stretched to the glass once, here: the LCD beneath repaints many times
    // a second while a pattern plays, and each time the glass over it is drawn again.
    const juce::Image picture = APanelImages::Get("maindisplayalpha");
    if (picture.isValid())
    {
        fImage = juce::Image(juce::Image::ARGB, kWidth, kHeight, true);
        juce::Graphics g(fImage);
        g.setColour(juce::Colours::black);
        g.drawImage(picture, 0, 0, kWidth, kHeight, 0, 0, picture.getWidth(), picture.getHeight(), false);
    }
    setInterceptsMouseClicks(false, false);
    setSize(kWidth, kHeight);
}

bool AGlossyOverlayComponent::hitTest(int, int)
{
    return false;
}

void AGlossyOverlayComponent::paint(juce::Graphics& g)
{
    if (!fImage.isValid())
        return;
    g.drawImageAt(fImage, 0, 0, false);
}
