/*
 * Adapts pattern mode to the export target interface: the base class gets a lambda that asks the
 * controller for its current pattern on each call, and each override here forwards to that same
 * controller.
 */
#include "firmware/modes/pattern/APatternModeExportTarget.h"

#include "firmware/modes/pattern/APatternModeController.h"

APatternModeExportTarget::APatternModeExportTarget(APatternModeController* patternMode)
    : APatternExportTarget([patternMode] { return patternMode->Pattern(); }), fPatternMode(patternMode)
{
}

void APatternModeExportTarget::LoadMediaSamples()
{
    // ForceLoad reads the selected pattern if it is not loaded yet, then its kits and the samples
    // of the bank.
    fPatternMode->ForceLoad();
}

void APatternModeExportTarget::SoloTrack(int track, bool solo)
{
    fPatternMode->SoloTrack(track, solo);
}

void APatternModeExportTarget::UnsoloAllNotes()
{
    fPatternMode->UnsoloAllNotes();
}

void APatternModeExportTarget::SoloNote(int track, int note, bool solo)
{
    fPatternMode->SoloNote(track, note, solo);
}

void APatternModeExportTarget::HandlePlay()
{
    fPatternMode->HandlePlay();
}

void APatternModeExportTarget::ControllerStop()
{
    fPatternMode->HandleStop(false);
}
