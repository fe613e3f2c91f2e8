/*
 * Loads a lamp key's pictures by stem and paints the one that matches its lit and pressed state.
 * When that picture is missing, it falls back to a plain drawn key. The lit state is set by
 * ShowLedState without a click notification.
 */
#include "desktop/shell/keys/AImageLampButton.h"

#include "desktop/shell/panel/APanelImages.h"

AImageLampButton::AImageLampButton(const char* componentName, const char* ledName, const char* stem,
                                   const char* label, int width, int height, Placement placement)
    : juce::Button(componentName), ABlinkable(ledName), fLabel(label),
      fArea(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)), fPlacement(placement)
{
    const juce::String name(stem);
    fOffImage = APanelImages::Get((name + "_off").toRawUTF8());
    fDownImage = APanelImages::Get((name + "_down").toRawUTF8());
    fOnImage = APanelImages::Get((name + "_on").toRawUTF8());
    // The pressed picture is reused for lit and pressed, so only three pictures are loaded.
    fOnDownImage = fDownImage;
    setSize(width, height);
}

AImageLampButton::~AImageLampButton()
{
    Unregister();
}

void AImageLampButton::paintButton(juce::Graphics& g, bool, bool isButtonDown)
{
    const bool lit = getToggleState();
    const juce::Image& image = lit ? (isButtonDown ? fOnDownImage : fOnImage) : (isButtonDown ? fDownImage : fOffImage);
    if (!image.isValid())
    {
        // The fallback is clipped to the current bounds in case the component is smaller than the
        // size it was built with.
        APanelImages::DrawPlainKey(g, fArea.getIntersection(getLocalBounds().toFloat()), fLabel, lit, isButtonDown);
        return;
    }
    g.setColour(juce::Colours::black);
    // The picture goes into fArea, the rectangle fixed at construction, not into the current
    // bounds.
    if (fPlacement == Placement::kStretched)
        g.drawImage(image, fArea, juce::RectanglePlacement::stretchToFit, false);
    else
        g.drawImage(image, fArea, juce::RectanglePlacement::centred, false);
}
