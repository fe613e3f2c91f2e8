#include "desktop/shell/panel/AGlossyOverlayComponent.h"

#include "desktop/shell/panel/APanelImages.h"

AGlossyOverlayComponent::AGlossyOverlayComponent()
{
    fImage = APanelImages::Get("maindisplayalpha");
    setInterceptsMouseClicks(false, false);
    setSize(599, 255);
}

bool AGlossyOverlayComponent::hitTest(int, int)
{
    return false;
}

void AGlossyOverlayComponent::paint(juce::Graphics& g)
{
    if (!fImage.isValid())
        return;
    g.setColour(juce::Colours::black);
    g.drawImage(fImage, 0, 0, 599, 255, 0, 0, fImage.getWidth(), fImage.getHeight(), false);
}
