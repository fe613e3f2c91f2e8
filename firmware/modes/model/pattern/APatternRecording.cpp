// Recording: a played note reaches the pattern as a note-on and later a note-off, each in a
// record command; the pair is measured, clipped to the track and stored when the off comes.

#include "firmware/modes/model/pattern/APattern.h"

#include "firmware/modes/model/pattern/commands/ARecordPatternNoteCommand.h"

void APattern::AddNoteEventToTrack(ARecordPatternNoteCommand& command)
{
    const int track = command.Track();
    ValidateTrack(track);
    const boost::shared_ptr<ANoteEvent> event = command.Event();
    fDirty = true;
    if (!event)
        return;
    const int key = static_cast<int>(event->fNote) + 128 * track;
    if (!event->IsNoteOff())
    {
        fOpenRecordedNotes[key] = event;
        return;
    }
    auto open = fOpenRecordedNotes.find(key);
    if (open == fOpenRecordedNotes.end())
        return;
    const boost::shared_ptr<ANoteEvent> on = open->second;
    fOpenRecordedNotes.erase(open);
    ANoteEvent& noteOn = *on;
    ANoteEvent& noteOff = *event;
    if (noteOn.PlayTick() < 0)
    {
        // Struck in the count-in: it starts with the pattern, if it lasted into it.
        if (noteOff.PlayTick() <= 0)
            return;
        noteOn.SetRawTick(0);
        noteOn.fOffset = 0;
        noteOn.fSampleOffset = 0;
    }
    if (noteOn.fDuration == 0)
        noteOn.fDuration = noteOff.fSequencerTick - noteOn.fSequencerTick;
    const int32_t length = TrackLengthInTicks(track);
    const bool clipped = noteOn.fDuration > length || noteOn.PlayTick() > noteOff.PlayTick() ||
                         noteOn.fSequencerTick > noteOff.fSequencerTick;
    if (clipped)
    {
        noteOff.SetRawTick(length - 1);
        noteOff.fOffset = 0;
        noteOff.fSampleOffset = 0;
        if (noteOn.fDuration >= 0)
            noteOn.fDuration = noteOff.PlayTick() - noteOn.PlayTick();
    }
    fTracks[track].AddNoteEvent(noteOn, noteOff, true);
}
