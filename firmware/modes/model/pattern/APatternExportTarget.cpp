/*
 * Forwards each export request to whatever pattern the stored function returns at the moment of
 * the call, never keeping the pointer between calls. An empty function or a null answer makes
 * queries return empty defaults and commands do nothing.
 */
#include "firmware/modes/model/pattern/APatternExportTarget.h"

#include "firmware/modes/model/pattern/APattern.h"

#include <utility>

APatternExportTarget::APatternExportTarget(std::function<APattern*()> pattern) : fPattern(std::move(pattern))
{
}

ATransportMedia* APatternExportTarget::Media()
{
    return fPattern ? fPattern() : nullptr;
}

AHardwareFile APatternExportTarget::ObjectFile()
{
    APattern* pattern = fPattern ? fPattern() : nullptr;
    return pattern != nullptr ? pattern->Path() : AHardwareFile();
}

// A missing pattern counts as empty, just as a pattern without events does.
bool APatternExportTarget::ObjectIsEmpty()
{
    APattern* pattern = fPattern ? fPattern() : nullptr;
    return pattern == nullptr || !pattern->PatternHasEvents();
}

float APatternExportTarget::LengthInFrames()
{
    APattern* pattern = fPattern ? fPattern() : nullptr;
    // Passing false recomputes bars, ticks and frames from the tracks, so an edit made since the
    // last cache refresh is counted.
    return pattern != nullptr ? pattern->LengthInFrames(false) : 0.0f;
}

void APatternExportTarget::SetTerminateExportOnLoop(bool terminate)
{
    if (APattern* pattern = fPattern ? fPattern() : nullptr)
        pattern->SetTerminateExportOnLoop(terminate);
}

void APatternExportTarget::LoadMediaSamples()
{
    if (APattern* pattern = fPattern ? fPattern() : nullptr)
        pattern->ForceKitsToLoad();
}

void APatternExportTarget::SoloTrack(int track, bool solo)
{
    if (APattern* pattern = fPattern ? fPattern() : nullptr)
        pattern->SoloTrack(track, solo);
}

void APatternExportTarget::UnsoloAllNotes()
{
    if (APattern* pattern = fPattern ? fPattern() : nullptr)
        pattern->UnsoloAllNoteEvents();
}

// The int note is cast to the unsigned long the pattern takes.
void APatternExportTarget::SoloNote(int track, int note, bool solo)
{
    if (APattern* pattern = fPattern ? fPattern() : nullptr)
        pattern->SoloNoteEventsOnTrack(track, static_cast<unsigned long>(note), solo);
}
