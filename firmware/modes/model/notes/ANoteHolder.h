#pragma once

#include <boost/shared_ptr.hpp>

#include <map>
#include <mutex>

class ANotePlayer;

namespace D2Urod
{
    class Instrument;
}

// The HOLD latch of a mode's pads: the notes that are down now and the notes HOLD keeps
// sounding after their pads were let go, each with its instrument. The owner passes it the
// notes it wants latched (gate instruments, notes under ROLL) and asks it whether to sound or
// stop them; the holder itself sends only the releases that end a hold, and lights the "hold"
// LED while any note is latched.
//
// Threads: pads and MIDI notes reach it on the thread that delivers them, HOLD, Stop and kit
// changes on the firmware thread; every operation takes the holder's own lock, which is never
// held while the owner runs or the notes are released.
class ANoteHolder
{
public:
    typedef boost::shared_ptr<const D2Urod::Instrument> InstrumentRef;
    typedef std::multimap<unsigned long, InstrumentRef> NoteMap;

    static constexpr const char* kHoldLedName = "hold";

    ANoteHolder();
    // The LED shows the latched notes; the notes are dropped without a release.
    ~ANoteHolder();
    ANoteHolder(const ANoteHolder&) = delete;
    ANoteHolder& operator=(const ANoteHolder&) = delete;

    // True: the caller sounds the note (it is now down). False: the note was latched, which
    // it no longer is; it is not struck again.
    bool NoteOn(unsigned long note, const boost::shared_ptr<D2Urod::Instrument>& instrument);
    // Forgets the press of that note on that instrument; true when the note is latched and
    // keeps sounding.
    bool NoteOff(unsigned long note, const boost::shared_ptr<D2Urod::Instrument>& instrument);
    // The HOLD key: latches the notes that are down (HOLD comes on); with none down while
    // HOLD is on, HOLD goes off and the answer is true: the caller then calls FlushNotes.
    bool ToggleHold();
    // Releases every latched note (velocity 0), in rising note order; HOLD goes off. Notes
    // that are down stay down. A note the player struck is released through it, on the
    // instruments and tracks it sounded on; any other on its instrument, on no track.
    void FlushNotes(ANotePlayer* player = nullptr);

    bool Holding() const;
    // No note is latched.
    bool Empty() const;
    bool NoteIsHeld(int note) const;
    // The LED is lit exactly while a note is latched.
    void UpdateHoldLed() const;

private:
    void TransferCache();

    mutable std::recursive_mutex fLock;
    bool fHolding;
    NoteMap fHeldNotes;
    NoteMap fPendingNotes;
};
