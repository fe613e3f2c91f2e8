/*
 * Lays out two image keys, mute above solo, in a 50 by 70 panel, each bound to the command number
 * passed to AddImageKey.
 */
#include "desktop/shell/AMuteSoloView.h"

AMuteSoloView::AMuteSoloView() : ACommandKeysView("mute solo view")
{
    fMuteButton = AddImageKey("mute button", "mute", "MUTE", 0x3300);
    fSoloButton = AddImageKey("solo button", "solo", "SOLO", 0x3301);
    setSize(50, 70);
}

void AMuteSoloView::resized()
{
    fMuteButton->setBounds(0, -4, 53, 37);
    fSoloButton->setBounds(0, 33, 53, 48);
}
