#pragma once

#include "desktop/shell/keys/ABlinkable.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A lit key that brings its own three pictures (off, pressed, lit; the pressed one also for
// lit and pressed): the play, record, HOLD and ROLL keys. The whole rectangle takes clicks.
class AImageLampButton : public juce::Button, public ABlinkable
{
public:
    enum class Placement
    {
        kStretched, // the picture stretched into the drawing area
        kFitted     // scaled proportionally to fit, centred
    };

    // `stem` names the pictures stem_off, stem_down and stem_on.
    AImageLampButton(const char* componentName, const char* ledName, const char* stem, const char* label,
                     int width, int height, Placement placement);
    ~AImageLampButton() override;

    void paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    void resized() override {}

protected:
    void Blink() override { PostLedState(); }
    void ShowLedState(bool lit) override { setToggleState(lit, juce::dontSendNotification); }

private:
    juce::Image fOffImage, fDownImage, fOnImage, fOnDownImage;
    const juce::String fLabel;
    const juce::Rectangle<float> fArea;
    const Placement fPlacement;
};
