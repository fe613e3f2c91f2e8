#pragma once

#include "firmware/modes/model/song/ASongExportTarget.h"

class ASongModeController;

// The export target of song mode: its song, and its own solo changes, play and stop, so an
// export plays the song exactly as song mode does.
class ASongModeExportTarget : public ASongExportTarget
{
public:
    explicit ASongModeExportTarget(ASongModeController* songMode);

    void SoloTrack(int track, bool solo) override;
    void UnsoloAllNotes() override;
    void SoloNote(int track, int note, bool solo) override;
    void HandlePlay() override;
    void ControllerStop() override;

private:
    ASongModeController* fSongMode;
};
