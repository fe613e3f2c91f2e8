/*
 * Adapts a song-mode controller to the export interface. The song getter passed to the base reads
 * the controller's current song on each call. Every solo, play and stop request goes straight to
 * the controller.
 */
#include "firmware/modes/song/ASongModeExportTarget.h"

#include "firmware/midi/ATransport.h"
#include "firmware/modes/song/ASongModeController.h"

ASongModeExportTarget::ASongModeExportTarget(ASongModeController* songMode)
    : ASongExportTarget([songMode] { return songMode->Song(); }), fSongMode(songMode)
{
}

void ASongModeExportTarget::SoloTrack(int track, bool solo)
{
    fSongMode->SoloTrack(track, solo);
}

void ASongModeExportTarget::UnsoloAllNotes()
{
    fSongMode->UnsoloAllNotes();
}

void ASongModeExportTarget::SoloNote(int track, int note, bool solo)
{
    fSongMode->SoloNote(track, note, solo);
}

void ASongModeExportTarget::HandlePlay()
{
    fSongMode->HandlePlay();
}

void ASongModeExportTarget::ControllerStop()
{
    // Recording is switched off before the controller's HandleStop runs, so the stop never happens
    // with the transport still recording.
    ATransport& transport = fSongMode->Transport();
    if (transport.Recording())
        transport.Record(false);
    fSongMode->HandleStop();
}
