#pragma once

#include "desktop/shell/ACommandKeysView.h"

class APlayButton;
class ARecordButton;

// The transport keys: stop, skip back, search back, search forward, record and play
// (commands 0x3002, 0x3003, 0x3004, 0x3005, 0x3001, 0x3000); record and play carry lamps.
class ATransportView : public ACommandKeysView
{
public:
    ATransportView();
    void resized() override;

private:
    juce::Button* fStopButton;
    juce::Button* fSkipBackButton;
    juce::Button* fSearchBackButton;
    juce::Button* fSearchForwardButton;
    juce::Button* fRecordButton;
    juce::Button* fPlayButton;
};
