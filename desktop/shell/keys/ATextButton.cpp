/*
 * A panel key that shows its label until setImages supplies pictures. Clearing the label then
 * moves the key into picture mode. Painting picks a picture by lit and pressed state, and missing
 * pictures give a plain key drawn with the key name kept from construction.
 */
#include "desktop/shell/keys/ATextButton.h"

#include "desktop/shell/panel/APanelImages.h"

ATextButton::ATextButton(const char* label, const char* ledName)
    : juce::Button("text button"), ABlinkable(ledName), fLabel(label), fKeyName(label)
{
    setSize(70, 45);
}

ATextButton::~ATextButton()
{
    Unregister();
}

void ATextButton::setImages(const juce::Image& off, const juce::Image& down, const juce::Image& on,
                            const juce::Image& onDown)
{
    fOffImage = off;
    fDownImage = down;
    fOnImage = on;
    fOnDownImage = onDown;
    // With the label empty, paint stops drawing text over the pictures.
    fLabel.clear();
    repaint();
}

bool ATextButton::HasAllImages() const
{
    return fOffImage.isValid() && fDownImage.isValid() && fOnImage.isValid() && fOnDownImage.isValid();
}

bool ATextButton::hitTest(int x, int y)
{
    // Without an off picture, the whole rectangle takes clicks.
    return !fOffImage.isValid() || APanelImages::HitsOpaquePixel(fOffImage, x, y);
}

void ATextButton::paint(juce::Graphics& g)
{
    // The label is drawn after paintButton, so it lies on top of whatever that method drew.
    juce::Button::paint(g);
    if (!fLabel.empty())
    {
        g.setColour(juce::Colours::black);
        g.drawText(fLabel, getLocalBounds(), juce::Justification::centred, true);
    }
}

void ATextButton::paintButton(juce::Graphics& g, bool, bool isButtonDown)
{
    const bool lit = getToggleState();
    if (!HasAllImages())
    {
        // Missing or undecodable pictures: a plain key (a key never given pictures shows its
        // label alone, drawn by paint).
        if (fLabel.empty())
            APanelImages::DrawPlainKey(g, getLocalBounds().toFloat(), fKeyName, lit, isButtonDown);
        return;
    }
    const juce::Image& image = lit ? (isButtonDown ? fOnDownImage : fOnImage) : (isButtonDown ? fDownImage : fOffImage);
    g.setColour(juce::Colours::black);
    g.drawImageAt(image, 0, 0, false);
}
