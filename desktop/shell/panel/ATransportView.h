#pragma once

#include "desktop/shell/panel/ACommandKeysView.h"
#include "desktop/shell/panel/TandorCommandId.h"

class APlayButton;
class ARecordButton;

// The transport keys: stop, skip back, search back, search forward, record and play
// (commands kCommandStop, kCommandSeekToBeginning, kCommandSeekBackward,
// kCommandSeekForward, kCommandRecord, kCommandPlay); record and play carry lamps.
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
