/*
 * A mix-strip track key that paints one of four supplied pictures by its lit and pressed state.
 * Only opaque pixels of the off picture take clicks. Until setImages supplies four valid pictures,
 * it draws a plain key labelled with the track name.
 */
#include "desktop/shell/keys/AMixButton.h"

#include "desktop/shell/panel/APanelImages.h"

AMixButton::AMixButton(const char* label, int trackId, const char* ledName)
    : juce::Button("mix button"), ABlinkable(ledName), fTrackId(trackId), fTrackName(label)
{
    setClickingTogglesState(true);
    setSize(43, 85);
}

AMixButton::~AMixButton()
{
    Unregister();
}

void AMixButton::setImages(const juce::Image& off, const juce::Image& down, const juce::Image& on,
                           const juce::Image& onDown)
{
    fOffImage = off;
    fDownImage = down;
    fOnImage = on;
    fOnDownImage = onDown;
    // An unusable off picture leaves the default 43 by 85 size in place.
    if (off.isValid())
        setSize(off.getWidth(), off.getHeight());
    repaint();
}

bool AMixButton::hitTest(int x, int y)
{
    return APanelImages::HitsOpaquePixel(fOffImage, x, y);
}

void AMixButton::paint(juce::Graphics& g)
{
    juce::Button::paint(g);
}

void AMixButton::paintButton(juce::Graphics& g, bool, bool isButtonDown)
{
    const bool lit = getToggleState();
    // All four pictures must be valid. A single missing one sends the whole key to the plain
    // fallback.
    if (!fOffImage.isValid() || !fDownImage.isValid() || !fOnImage.isValid() || !fOnDownImage.isValid())
    {
        // The fallback fills only the top 66 pixels of the key.
        APanelImages::DrawPlainKey(g, getLocalBounds().toFloat().withHeight(66.0f), fTrackName, lit, isButtonDown);
        return;
    }
    const juce::Image& image = lit ? (isButtonDown ? fOnDownImage : fOnImage) : (isButtonDown ? fDownImage : fOffImage);
    g.setColour(juce::Colours::black);
    g.drawImageAt(image, 0, 0, false);
}
