/*
 * Builds the MUTE and SOLO image keys on the shared command-key base and places them at fixed
 * pixel bounds, one above the other.
 */
#include "desktop/shell/panel/AMuteSoloView.h"
#include "desktop/shell/panel/TandorCommandId.h"

AMuteSoloView::AMuteSoloView() : ACommandKeysView("mute solo view")
{
    fMuteButton = AddImageKey("mute button", "mute", "MUTE", kCommandMute);
    fSoloButton = AddImageKey("solo button", "solo", "SOLO", kCommandSolo);
    setSize(50, 70);
}

void AMuteSoloView::resized()
{
    // The MUTE key starts 4 px above the view's top edge and ends at y = 33, where the SOLO key
    // begins, so the two key pictures meet without a gap.
    fMuteButton->setBounds(0, -4, 53, 37);
    fSoloButton->setBounds(0, 33, 53, 48);
}
