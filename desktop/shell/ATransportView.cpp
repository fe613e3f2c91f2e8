/*
 * Places the six transport keys. Four are plain image keys; record and play are lamp buttons added
 * with AddKey, each tied to its command number.
 */
#include "desktop/shell/ATransportView.h"

#include "desktop/shell/APlayButton.h"
#include "desktop/shell/ARecordButton.h"

ATransportView::ATransportView() : ACommandKeysView("transport view")
{
    fStopButton = AddImageKey("stop button", "stop", "STOP", 0x3002);
    fSkipBackButton = AddImageKey("skip back", "start", "|<", 0x3003);
    fSearchBackButton = AddImageKey("search back", "back", "<<", 0x3004);
    fSearchForwardButton = AddImageKey("search forward", "forward", ">>", 0x3005);
    fRecordButton = AddKey(new ARecordButton(), 0x3001);
    fPlayButton = AddKey(new APlayButton(), 0x3000);
    setSize(240, 100);
}

void ATransportView::resized()
{
    // Two rows: skip back, search back and search forward along the top at y 1; record, stop and
    // play below from about y 38.
    fStopButton->setBounds(71, 39, 64, 72);
    fSkipBackButton->setBounds(0, 1, 71, 38);
    fSearchBackButton->setBounds(71, 1, 64, 38);
    fSearchForwardButton->setBounds(135, 1, 61, 38);
    fRecordButton->setBounds(0, 38, 75, 64);
    fPlayButton->setBounds(135, 38, 64, 64);
}
