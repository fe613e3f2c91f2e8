/*
 * Draws the main window's title bar and creates its buttons. The top half of the bar is a gradient
 * from dark to lighter grey, the bottom half is filled with the window's background colour, and
 * the window's name is drawn over both. Button creation maps the window's close, maximise and
 * minimise types to custom button classes.
 */
#include "desktop/shell/app/ATitleBarLookAndFeel.h"

#include "desktop/shell/app/ADocCloseButton.h"
#include "desktop/shell/app/ADocMinimizeButton.h"
#include "desktop/shell/app/ADocZoomButton.h"

void ATitleBarLookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                      int titleSpaceX, int titleSpaceW, const juce::Image*,
                                                      bool drawTitleTextOnLeft)
{
    // With the 17-pixel title bar the window sets, half is 8, so the gradient covers rows 0 to 7.
    const int half = static_cast<int>(h / 2.0);
    g.setGradientFill(juce::ColourGradient(juce::Colour(17, 17, 17), 0.0f, 0.0f, juce::Colour(50, 50, 50), 0.0f,
                                           static_cast<float>(half), false));
    g.fillRect(0, 0, w, half);
    g.setColour(window.getBackgroundColour());
    g.fillRect(0, half, w, half);

    // The window's name, beside the buttons.
    const int padding = 6;
    g.setColour(juce::Colour(200, 200, 200));
    // The text is three quarters of the bar height; for 17 pixels that is 12.75.
    g.setFont(juce::Font(static_cast<float>(h) * 0.75f, juce::Font::plain));
    // The text is inset by the padding on both sides, and if it is too wide it is cut short with
    // an ellipsis.
    g.drawText(window.getName(), titleSpaceX + padding, 0, titleSpaceW - 2 * padding, h,
               drawTitleTextOnLeft ? juce::Justification::centredLeft : juce::Justification::centred, true);
}

juce::Button* ATitleBarLookAndFeel::createDocumentWindowButton(int buttonType)
{
    switch (buttonType)
    {
    // The window takes ownership of the returned button; a null result means no button of that
    // type.
    case juce::DocumentWindow::closeButton: return new ADocCloseButton();
    case juce::DocumentWindow::maximiseButton: return new ADocZoomButton();
    case juce::DocumentWindow::minimiseButton: return new ADocMinimizeButton();
    default: return nullptr;
    }
}
