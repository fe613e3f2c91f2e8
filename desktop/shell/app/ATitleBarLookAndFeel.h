#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The main window's own title bar: a dark gradient band with the window's name and no icon,
// with small close, minimise and zoom buttons at its left end.
class ATitleBarLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h, int titleSpaceX,
                                    int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    // Type 4 close, 2 zoom, 1 minimise; none for any other type.
    juce::Button* createDocumentWindowButton(int buttonType) override;
};
