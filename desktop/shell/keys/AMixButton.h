#pragma once

#include "desktop/shell/keys/ABlinkable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

// A track key of the mix strip: a lit key carrying its track id. A click flips its lit look
// (click-toggling), until the next LED message sets it again.
class AMixButton : public juce::Button, public ABlinkable
{
public:
    AMixButton(const char* label, int trackId, const char* ledName);
    ~AMixButton() override;

    // Stores the four pictures and sizes the key to the off picture (when it is usable).
    void setImages(const juce::Image& off, const juce::Image& down, const juce::Image& on, const juce::Image& onDown);

    int TrackId() const { return fTrackId; }
    void SetTrackId(int trackId) { fTrackId = trackId; }
    const char* TrackName() const { return fTrackName.c_str(); }
    bool WasDown() const { return fWasDown; }
    void SetWasDown(bool wasDown) { fWasDown = wasDown; }

    bool hitTest(int x, int y) override;
    void paint(juce::Graphics& g) override;
    void paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    void resized() override {}

protected:
    void Blink() override { PostLedState(); }
    void ShowLedState(bool lit) override { setToggleState(lit, juce::dontSendNotification); }

private:
    int fTrackId;
    std::string fTrackName;
    bool fWasDown = false;
    juce::Image fOffImage, fDownImage, fOnImage, fOnDownImage;
};
