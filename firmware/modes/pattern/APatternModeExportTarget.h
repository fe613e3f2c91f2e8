#pragma once

#include "firmware/modes/model/pattern/APatternExportTarget.h"

class APatternModeController;

// The export target of pattern mode: its pattern, and its own solo changes, play, stop and
// loading, so an export plays the pattern exactly as pattern mode does.
class APatternModeExportTarget : public APatternExportTarget
{
public:
    explicit APatternModeExportTarget(APatternModeController* patternMode);

    void LoadMediaSamples() override;
    void SoloTrack(int track, bool solo) override;
    void UnsoloAllNotes() override;
    void SoloNote(int track, int note, bool solo) override;
    void HandlePlay() override;
    void ControllerStop() override;

private:
    APatternModeController* fPatternMode;
};
