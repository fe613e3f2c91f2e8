#pragma once

#include "firmware/midi/AMidiInput.h"
#include "firmware/core/events/APortTimeClient.h"

#include <atomic>

// One note that ROLL repeats: a client of the firmware's port timer that, every period, posts
// a realtime NoteOff and then a realtime NoteOn of the note that started it, both marked
// kRollingNote, so the mode plays the repeat as it plays a pad. The note number is the roll's
// identity.
class ARollingNote : public APortTimeClient
{
public:
    // Registers with the firmware's port timer (when there is one); the first repeat comes one
    // period later.
    ARollingNote(const AMidiInput::MidiEventData& midiData, int periodMs);
    // Leaves the port timer; off the timer thread it waits for a repeat under way.
    ~ARollingNote() override;
    ARollingNote(const ARollingNote&) = delete;
    ARollingNote& operator=(const ARollingNote&) = delete;

    void PortTimerFired(int time) override;

    const AMidiInput::MidiEventData& GetMidiData() const { return fMidiData; }
    int Period() const { return fPeriod; }
    bool operator==(unsigned long note) const { return fMidiData.data1 == note; }

    // No further repeat is posted; the note leaves the timer at its next turn, on the timer's
    // own thread. Never waits, so a thread that holds a lock the repeats need may call it.
    void Stop() { fStopped.store(true); }
    bool Stopped() const { return fStopped.load(); }

private:
    int fPeriod;
    AMidiInput::MidiEventData fMidiData;
    std::atomic<bool> fStopped{false};
};
