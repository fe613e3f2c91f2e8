/*
 * Repeats one note for ROLL as a port-timer client. Each firing posts a realtime NoteOff and then
 * a NoteOn, each a copy of the starting event marked kRollingNote. Stop only sets an atomic flag;
 * the next firing, on the timer thread, removes the note from the timer.
 */
#include "firmware/modes/model/notes/ARollingNote.h"

#include "firmware/core/events/AFirmwareServices.h"
#include "firmware/midi/AMidiInput.h"
#include "firmware/core/events/APortTimer.h"

ARollingNote::ARollingNote(const AMidiInput::MidiEventData& midiData, int periodMs)
    : fPeriod(periodMs > 0 ? periodMs : 1), fMidiData(midiData)
{
    if (APortTimer* timer = APortTimer::FirmwareTimer())
        timer->AddTimerClient(this, static_cast<unsigned long>(fPeriod));
}

ARollingNote::~ARollingNote() = default;

void ARollingNote::PortTimerFired(int)
{
    if (fStopped.load())
    {
        // On the timer's own thread the removal does not wait.
        if (APortTimer* timer = APortTimer::FirmwareTimer())
            timer->RemoveTimerClient(this);
        return;
    }
    // Each event owns a fresh heap copy of the data. The NoteOff goes first, so the previous
    // repeat ends before the next one starts.
    AFirmwareServices::Realtime(
        AFirmwareEvent(NoteOff, new AMidiInput::MidiEventData(fMidiData), 0, nullptr, kRollingNote));
    AFirmwareServices::Realtime(
        AFirmwareEvent(NoteOn, new AMidiInput::MidiEventData(fMidiData), 0, nullptr, kRollingNote));
}
