#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// An image button that draws a plain key with its name when it has no usable picture.
class APlainFallbackImageButton : public juce::ImageButton
{
public:
    APlainFallbackImageButton(const juce::String& name, const juce::String& label);
    void paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

private:
    juce::String fLabel;
};
