/*
 * Paints as an ordinary image button while its normal picture is valid, otherwise as an unlit
 * plain key with its label; with neither picture nor label nothing is drawn.
 */
#include "desktop/shell/keys/APlainFallbackImageButton.h"

#include "desktop/shell/panel/APanelImages.h"

APlainFallbackImageButton::APlainFallbackImageButton(const juce::String& name, const juce::String& label)
    : juce::ImageButton(name), fLabel(label)
{
}

void APlainFallbackImageButton::paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    if (getNormalImage().isValid())
        juce::ImageButton::paintButton(g, isMouseOver, isButtonDown);
    else if (fLabel.isNotEmpty())
        APanelImages::DrawPlainKey(g, getLocalBounds().toFloat(), fLabel, false, isButtonDown);
}
