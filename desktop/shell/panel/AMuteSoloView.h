#pragma once

#include "desktop/shell/panel/ACommandKeysView.h"

// The MUTE and SOLO keys: commands 0x3300 and 0x3301.
class AMuteSoloView : public ACommandKeysView
{
public:
    AMuteSoloView();
    void resized() override;

private:
    juce::Button* fMuteButton;
    juce::Button* fSoloButton;
};
