#pragma once

#include "firmware/midi/AMidiInput.h"
#include "firmware/modes/model/notes/ARollingNote.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

// ROLL: while it is on, the notes the owning mode hands it repeat (ARollingNote) until they are
// taken off again; a note may first wait for the next grid point (a scheduled roll), where it
// is struck and every waiting note starts rolling. A base of the modes that play pads.
//
// Threads: notes are added and removed on the thread that delivers pads and MIDI notes, ROLL is
// switched on the firmware thread. Every operation takes the handler's lock. Taking a note off
// never waits for its timer (the realtime path may hold the lock the repeats need): the note is
// stopped and kept aside until ROLL goes off or the handler ends, which run on the firmware
// thread and may wait.
class ARollingNoteHandler
{
public:
    // A roll waiting for the next grid point: fires once after its delay, strikes its note
    // and turns every waiting roll of its handler into a rolling note. It never deletes itself:
    // the flush stops it and the handler keeps it until ROLL goes off or the handler ends.
    class AScheduledRollingNote : public ARollingNote
    {
    public:
        AScheduledRollingNote(const AMidiInput::MidiEventData& midiData, int rollPeriodMs, int delayMs,
                              ARollingNoteHandler* handler);
        // Leaves the timer first, waiting for a firing under way.
        ~AScheduledRollingNote() override;

        void PortTimerFired(int time) override;
        int RollPeriod() const { return fRollPeriod; }

    private:
        ARollingNoteHandler* fHandler;
        int fRollPeriod;
    };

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
    // The note waits `delayMs` for its grid point, then rolls every `periodMs`; without a
    // delay it rolls at once.
    void ScheduleRollingNote(const AMidiInput::MidiEventData& midiData, int periodMs, int delayMs);
    // Rolls wait for a grid point.
    bool ScheduledRollingNotes() const;
    // The first waiting roll of the note, or every one, is dropped without a repeat.
    void CancelScheduledRollingNote(unsigned long note);
    void CancelScheduledRollingNotes();
    // Every waiting roll starts rolling now (its first repeat one period later).
    void FlushScheduledRollingNotes();

private:
    // Every note, rolling or set aside, leaves the handler (to be destroyed by the caller).
    std::vector<std::unique_ptr<ARollingNote>> TakeAllNotes();

    mutable juce::CriticalSection fLock;
    std::vector<std::unique_ptr<ARollingNote>> fRollingNotes; // guarded by fLock
    std::vector<std::unique_ptr<AScheduledRollingNote>> fScheduledNotes; // guarded by fLock
    std::vector<std::unique_ptr<ARollingNote>> fStoppedNotes; // guarded by fLock
    std::atomic<bool> fRolling{false};
};
