/*
 * Paints a title-bar button from three panel pictures chosen by the button's state. If the chosen
 * picture is missing, a grey dot is drawn instead.
 */
#include "desktop/shell/app/ADocWindowButton.h"

#include "desktop/shell/panel/APanelImages.h"

ADocWindowButton::ADocWindowButton(const char* componentName, const char* offImage, const char* hilitImage,
                                   const char* pressImage)
    : juce::Button(componentName), fOffImage(APanelImages::Get(offImage)), fHilitImage(APanelImages::Get(hilitImage)),
      fPressImage(APanelImages::Get(pressImage))
{
    // Without focus, a click on the title bar leaves the keyboard focus on the panel.
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setSize(17, 13);
}

void ADocWindowButton::paintButton(juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    // Pressed wins over mouse-over, which wins over the off picture.
    const juce::Image& image = isButtonDown ? fPressImage : (isMouseOverButton ? fHilitImage : fOffImage);
    if (image.isValid())
    {
        // The whole picture is scaled into the 17 by 13 button, whatever its own size.
        g.drawImage(image, 0, 0, 17, 13, 0, 0, image.getWidth(), image.getHeight());
        return;
    }
    g.setColour(isButtonDown ? juce::Colours::darkgrey : juce::Colours::grey);
    g.fillEllipse(3.0f, 2.0f, 9.0f, 9.0f);
}
