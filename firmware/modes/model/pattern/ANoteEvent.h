#pragma once

#include "firmware/lcd/display/ARange.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <ostream>

class ADrumkit;

namespace D2Urod
{
    class Note;
}

// One recorded note-on or note-off of a pattern track at a tick. A velocity of exactly 0
// marks a note-off. Events are ordered by their play tick (quantized tick plus offset) only.
// A plain value: tracks, commands and the pattern file copy it freely.
class ANoteEvent
{
public:
    static constexpr int32_t kNoDuration = -1;

    ANoteEvent() = default;
    // Raw and quantized tick both take `tick`; offset 0, not muted.
    ANoteEvent(uint32_t note, float velocity, int32_t tick, int32_t sequencerTick, uint32_t sampleOffset,
               int32_t duration);

    // Sets the quantized tick too.
    void SetRawTick(int32_t tick)
    {
        fRawTick = tick;
        fQuantizedTick = tick;
    }
    void SetQuantizedTick(int32_t tick) { fQuantizedTick = tick; }
    void SetOffset(int32_t offset) { fOffset = offset; }
    void SetSampleOffset(uint32_t offset) { fSampleOffset = offset; }
    int32_t RawTick() const { return fRawTick; }
    int32_t QuantizedTick() const { return fQuantizedTick; }
    uint32_t SampleOffset() const { return fSampleOffset; }
    int32_t PlayTick() const { return fQuantizedTick + fOffset; }
    bool IsNoteOff() const { return fVelocity == 0.0f; }
    bool NotesEqual(const ANoteEvent& other) const { return fNote == other.fNote; }
    bool operator<(const ANoteEvent& other) const { return PlayTick() < other.PlayTick(); }

    // "NoteEvent note=36 vol=0.5 when=0 quant=0 offset=0 dur=-1", no line end.
    void print(std::ostream& stream) const;

    // An engine note from the engine's pool for this event's instrument in the kit (an empty
    // instrument when the kit has none at the note); empty for a null kit or a dry pool.
    // Allocation-free on the audio thread: the pointer's count comes from the engine's
    // real-time block pool and the note goes back to its pool when released.
    boost::shared_ptr<D2Urod::Note> CreateVozozuzuNote(ADrumkit* kit) const;

    // From the note-on's play tick to the note-off's, or to the note-on's own duration.
    static ARange NoteLengthAsRange(const ANoteEvent& on, const ANoteEvent& off);
    // Folds the raw tick into a track of `length` ticks and shortens a duration that would
    // pass its end. A length of 0 or less changes nothing.
    void AdjustToTrackLength(int32_t length);

    uint32_t fNote = 0;
    float fVelocity = 0.0f;
    int32_t fOffset = 0;
    int32_t fDuration = kNoDuration;
    bool fMuted = false;
    int32_t fRawTick = -1;
    int32_t fQuantizedTick = -1;
    uint32_t fSampleOffset = 0;
    int32_t fSequencerTick = -1;
};

// Same note, same velocity, same play tick.
bool operator==(const ANoteEvent& a, const ANoteEvent& b);
std::ostream& operator<<(std::ostream& stream, const ANoteEvent& event);
