#pragma once

#include "engine/core/facade/MixxParameters.h"

#include <boost/shared_ptr.hpp>

#include <map>
#include <mutex>
#include <vector>

namespace D2Urod
{
    class Instrument;
    class InstrumentList;
}

// The one object between the panel's pads, the computer keyboard and MIDI in on one side and
// the sampler on the other: kit mode and pattern mode strike and release their live notes
// here. A strike sounds the kit's instrument for the note through the engine facade and is
// kept with the instrument and the track it sounded on, so the note's release reaches those
// very instruments on those tracks, whatever kit or track is current by then.
//
// Threads: any (the window's for the panel and the keys, the port timer's for MIDI notes and
// ROLL repeats, the firmware's for Stop, HOLD and mode changes). One lock, held while a note
// is handed to the engine, so a note's strikes and releases reach the audio thread in the
// order they came here; the engine takes them without a lock. Nothing here calls back into a
// mode, so a mode may call in while holding its own lock.
class ANotePlayer
{
public:
    // Where a strike sounds: the kit's instruments; the track and its Mixx strip (pattern
    // mode), or none (-1 and null: kit mode); the transport's tick, which the engine does not
    // use; and the frames by which the start is delayed within the first buffer.
    struct Target
    {
        D2Urod::InstrumentList* instruments = nullptr;
        int track = -1;
        const Core::MixxParameters* strip = nullptr;
        long tick = 0;
        unsigned long frameOffset = 0;
    };

    ANotePlayer() = default;
    // Forgets the strikes without releasing them (the owner releases first: AllNotesOff).
    ~ANotePlayer() = default;
    ANotePlayer(const ANotePlayer&) = delete;
    ANotePlayer& operator=(const ANotePlayer&) = delete;

    // Strikes the note on the target at a velocity of 0 … 1; a velocity of 0 releases it, as
    // NoteOff does. False when the target has no instrument list: nothing sounds. A note the
    // kit has no instrument for sounds nothing either, and is not kept. An engine failure is
    // printed and answers false.
    bool NoteOn(unsigned long note, float velocity, const Target& target);
    // Releases the note's strikes: those on the target's track, or all of them when it has
    // none there (the track changed while the note sounded). A note not struck here is
    // released on the target's kit, when it has one, for another road may have started it
    // (a sequenced gate note). False when there was nothing to release on.
    bool NoteOff(unsigned long note, const Target& target);
    // Releases every strike of the note, whatever its track; false when it had none.
    bool ReleaseStrikes(unsigned long note);
    // Releases every strike of every note, in rising note order.
    void AllNotesOff();

    // The notes struck and not yet released, in rising order.
    std::vector<unsigned long> SoundingNotes() const;
    // How many strikes of the note wait for their release.
    int Strikes(unsigned long note) const;

private:
    struct Strike
    {
        boost::shared_ptr<D2Urod::Instrument> instrument;
        int track;
    };

    // With the lock held: a velocity-0 trigger of each strike, newest first.
    static bool Release(const std::vector<Strike>& strikes);

    mutable std::mutex fLock;
    std::map<unsigned long, std::vector<Strike>> fStrikes;
};
