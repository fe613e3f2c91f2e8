/*
 * Adapts whatever song the constructor's function answers to the export interface, and asks for
 * that song afresh on every call. The pattern-level calls (emptiness, kit loading, solo and
 * unsolo) all go through AnyPattern, which walks the song's entries under its entry lock. When the
 * function is empty or answers null, queries give neutral answers (empty, zero length, a default
 * file, null media) and the other calls do nothing.
 */
#include "firmware/modes/model/song/ASongExportTarget.h"

#include "firmware/modes/model/song/ASong.h"

#include <mutex>
#include <utility>

ASongExportTarget::ASongExportTarget(std::function<ASong*()> song) : fSong(std::move(song))
{
}

ASong* ASongExportTarget::CurrentSong() const
{
    // An empty function counts as no song, so an empty std::function is never called.
    return fSong ? fSong() : nullptr;
}

bool ASongExportTarget::AnyPattern(const std::function<bool(APattern&)>& f) const
{
    ASong* song = CurrentSong();
    if (song == nullptr)
        return false;
    const std::lock_guard<std::recursive_mutex> lock(song->EntryLock());
    for (int i = 0; i < song->GetPatternCount(); ++i)
    {
        ASong::APatternEntry* entry = song->GetPatternByIndex(i);
        if (entry != nullptr && !entry->IsEndEntry() && entry->IsLoaded() && f(entry->GetPattern()))
            return true;
    }
    return false;
}

ATransportMedia* ASongExportTarget::Media()
{
    // The song itself serves as the transport media; null when there is no song.
    return CurrentSong();
}

AHardwareFile ASongExportTarget::ObjectFile()
{
    ASong* song = CurrentSong();
    return song != nullptr ? song->File() : AHardwareFile();
}

bool ASongExportTarget::ObjectIsEmpty()
{
    ASong* song = CurrentSong();
    if (song == nullptr)
        return true;
    // Loaded first because AnyPattern passes over entries that are not loaded, and those may hold
    // events.
    song->LoadData();
    // Empty means no loaded pattern has events; the lambda's true answer stops the walk at the
    // first pattern that has some.
    return !AnyPattern([](APattern& pattern) { return pattern.PatternHasEvents(); });
}

float ASongExportTarget::LengthInFrames()
{
    ASong* song = CurrentSong();
    return song != nullptr ? song->LengthInFrames(false) : 0.0f;
}

void ASongExportTarget::SetTerminateExportOnLoop(bool terminate)
{
    if (ASong* song = CurrentSong())
        song->SetTerminateExportOnLoop(terminate);
}

void ASongExportTarget::LoadMediaSamples()
{
    ASong* song = CurrentSong();
    if (song == nullptr)
        return;
    song->LoadData();
    // The lambda always answers false, so the walk reaches every loaded pattern rather than
    // stopping at the first.
    AnyPattern([](APattern& pattern) {
        pattern.ForceKitsToLoad();
        return false;
    });
}

void ASongExportTarget::SoloTrack(int track, bool solo)
{
    AnyPattern([track, solo](APattern& pattern) {
        pattern.SoloTrack(track, solo);
        return false;
    });
}

void ASongExportTarget::UnsoloAllNotes()
{
    AnyPattern([](APattern& pattern) {
        pattern.UnsoloAllNoteEvents();
        return false;
    });
}

void ASongExportTarget::SoloNote(int track, int note, bool solo)
{
    AnyPattern([track, note, solo](APattern& pattern) {
        pattern.SoloNoteEventsOnTrack(track, static_cast<unsigned long>(note), solo);
        return false;
    });
}

long ASongExportTarget::PlayedTicks()
{
    const ASong* song = CurrentSong();
    return song != nullptr ? song->PlayedTicks() : 0;
}
