#pragma once

#include "desktop/shell/keys/ABlinkable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

// A lit panel key with four pictures (off, pressed, lit, lit and pressed) or, without them,
// its label: the mode, effect, tempo and skin keys. Clicks on transparent pixels of the off
// picture pass to what lies beneath.
class ATextButton : public juce::Button, public ABlinkable
{
public:
    ATextButton(const char* label, const char* ledName);
    ~ATextButton() override;

    // Stores the four pictures and clears the label; the key keeps its size.
    void setImages(const juce::Image& off, const juce::Image& down, const juce::Image& on, const juce::Image& onDown);
    const std::string& Label() const { return fLabel; }

    bool hitTest(int x, int y) override;
    void paint(juce::Graphics& g) override;
    void paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    void resized() override {}

protected:
    void Blink() override { PostLedState(); }
    void ShowLedState(bool lit) override { setToggleState(lit, juce::dontSendNotification); }

private:
    bool HasAllImages() const;

    std::string fLabel;
    const std::string fKeyName; // drawn by the plain fallback when a picture is missing
    juce::Image fOffImage, fDownImage, fOnImage, fOnDownImage;
};
