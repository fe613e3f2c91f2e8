/*
 * Copies a track's notes or control events out of a pattern and adds them back through the
 * pattern's add operations. The swap functions combine the two so that a saved set and the track's
 * current set trade places.
 */
#include "firmware/modes/model/pattern/commands/ATrackSnapshot.h"

#include "firmware/modes/model/pattern/APattern.h"

#include <algorithm>

namespace
{
    // Adds a saved note (its note-on, then its note-off when it has one) or a saved control
    // event to the track.
    class AAddEventToTrack
    {
    public:
        AAddEventToTrack(APattern& pattern, int track) : fPattern(pattern), fTrack(track) {}

        void operator()(const ATrack::ANoteEntry& entry) const
        {
            ANoteEvent on(entry.fOn);
            fPattern.AddNoteEventToTrack(fTrack, on);
            // Only an entry whose fRawOffTick is 0 or more gets a note-off. That note-off is
            // rebuilt with velocity 0, sequencer tick -1, offset 0 and no duration.
            if (entry.fRawOffTick >= 0)
            {
                ANoteEvent off(entry.fOn.fNote, 0.0f, entry.fRawOffTick, -1, 0, ANoteEvent::kNoDuration);
                fPattern.AddNoteEventToTrack(fTrack, off);
            }
        }
        void operator()(const AControlEvent& event) const { fPattern.AddControlEventToTrack(fTrack, event); }

    private:
        APattern& fPattern;
        int fTrack;
    };
}

void ATrackSnapshot::Preserve(ATrack::NoteEntries& notes, const APattern& pattern, int track)
{
    // The container is cleared first so that the result holds only this track's events, not
    // earlier contents.
    notes.clear();
    pattern.CopyEventsOnTrack(track, std::inserter(notes, notes.end()));
}

void ATrackSnapshot::Preserve(ATrack::ControlEvents& events, const APattern& pattern, int track)
{
    events.clear();
    pattern.CopyEventsOnTrack(track, std::inserter(events, events.end()));
}

void ATrackSnapshot::Restore(const ATrack::NoteEntries& notes, APattern& pattern, int track)
{
    std::for_each(notes.begin(), notes.end(), AAddEventToTrack(pattern, track));
}

void ATrackSnapshot::Restore(const ATrack::ControlEvents& events, APattern& pattern, int track)
{
    std::for_each(events.begin(), events.end(), AAddEventToTrack(pattern, track));
}

void ATrackSnapshot::SwapNotes(ATrack::NoteEntries& notes, APattern& pattern, int track)
{
    // The track is copied before it is cleared, and the saved notes are restored before the swap
    // because Restore reads from notes. For example, with saved {A} and track {B}, the track ends
    // with {A} and notes with {B}.
    ATrack::NoteEntries current;
    Preserve(current, pattern, track);
    pattern.ClearNoteDataOnTrack(track);
    Restore(notes, pattern, track);
    notes.swap(current);
}

void ATrackSnapshot::SwapControlData(ATrack::ControlEvents& events, APattern& pattern, int track)
{
    ATrack::ControlEvents current;
    Preserve(current, pattern, track);
    pattern.ClearControlDataOnTrack(track);
    Restore(events, pattern, track);
    events.swap(current);
}
