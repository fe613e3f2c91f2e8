#pragma once

#include "firmware/midi/AMidiInput.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

class ARollingNote;

// ROLL: while it is on, the notes the owning mode hands it repeat (ARollingNote) until they are
// taken off again. A base of the modes that play pads.
//
// Threads: notes are added and removed on the thread that delivers pads and MIDI notes, ROLL is
// switched on the firmware thread. Every operation takes the handler's lock. Taking a note off
// never waits for its timer (the realtime path may hold the lock the repeats need): the note is
// stopped and kept aside until ROLL goes off or the handler ends, which run on the firmware
// thread and may wait.
class ARollingNoteHandler
{
public:
    static constexpr const char* kRollLedName = "roll";

    ARollingNoteHandler();
    // Every repeat stops; the LED is not touched.
    ~ARollingNoteHandler();
    ARollingNoteHandler(const ARollingNoteHandler&) = delete;
    ARollingNoteHandler& operator=(const ARollingNoteHandler&) = delete;

    bool Rolling() const { return fRolling.load(); }
    // ROLL on or off; off stops every repeat. The "roll" LED shows it.
    void SetRolling(bool on);
    // Starts repeating the note every period, unless a note with that number already rolls.
    void AddRollingNote(const AMidiInput::MidiEventData& midiData, int periodMs);
    // Stops the note's repeats, if it rolls.
    void RemoveRollingNote(unsigned long note);
    // Whether a note with that number rolls now.
    bool NoteRolls(unsigned long note) const;

private:
    // Every note, rolling or set aside, leaves the handler (to be destroyed by the caller).
    std::vector<std::unique_ptr<ARollingNote>> TakeAllNotes();

    mutable juce::CriticalSection fLock;
    std::vector<std::unique_ptr<ARollingNote>> fRollingNotes; // guarded by fLock
    std::vector<std::unique_ptr<ARollingNote>> fStoppedNotes; // guarded by fLock
    std::atomic<bool> fRolling{false};
};
