/*
 * Builds the six transport keys, each bound to its command id through the base view's AddImageKey
 * or AddKey, and places them at fixed pixel positions. The three seek keys run across the top row,
 * with record, stop and play below them.
 */
#include "desktop/shell/panel/ATransportView.h"

#include "desktop/shell/keys/APlayButton.h"
#include "desktop/shell/keys/ARecordButton.h"
#include "desktop/shell/panel/TandorCommandId.h"

ATransportView::ATransportView() : ACommandKeysView("transport view")
{
    fStopButton = AddImageKey("stop button", "stop", "STOP", kCommandStop);
    fSkipBackButton = AddImageKey("skip back", "start", "|<", kCommandSeekToBeginning);
    fSearchBackButton = AddImageKey("search back", "back", "<<", kCommandSeekBackward);
    fSearchForwardButton = AddImageKey("search forward", "forward", ">>", kCommandSeekForward);
    fRecordButton = AddKey(new ARecordButton(), kCommandRecord);
    fPlayButton = AddKey(new APlayButton(), kCommandPlay);
    setSize(240, 100);
}

void ATransportView::resized()
{
    // Stop starts at x 71, level with search back, and runs 72 pixels tall.
    fStopButton->setBounds(71, 39, 64, 72);
    fSkipBackButton->setBounds(0, 1, 71, 38);
    fSearchBackButton->setBounds(71, 1, 64, 38);
    fSearchForwardButton->setBounds(135, 1, 61, 38);
    fRecordButton->setBounds(0, 38, 75, 64);
    fPlayButton->setBounds(135, 38, 64, 64);
}
