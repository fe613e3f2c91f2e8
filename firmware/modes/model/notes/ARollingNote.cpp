#include "firmware/modes/model/notes/ARollingNote.h"

#include "firmware/core/firmware/AFirmware.h"

ARollingNote::ARollingNote(const AMidiInput::MidiEventData& midiData, int periodMs)
    : fPeriod(periodMs > 0 ? periodMs : 1), fMidiData(midiData)
{
    if (APortTimer* timer = AFirmware::PortTimerSingleton())
        timer->AddTimerClient(this, static_cast<unsigned long>(fPeriod));
}

ARollingNote::~ARollingNote() = default;

void ARollingNote::PortTimerFired(int)
{
    if (fStopped.load())
    {
        // On the timer's own thread the removal does not wait.
        if (APortTimer* timer = AFirmware::PortTimerSingleton())
            timer->RemoveTimerClient(this);
        return;
    }
    AFirmware* firmware = AFirmware::getInstance();
    firmware->HandleRealtimeEvent(
        AFirmwareEvent(NoteOff, new AMidiInput::MidiEventData(fMidiData), 0, nullptr, kRollingNote));
    firmware->HandleRealtimeEvent(
        AFirmwareEvent(NoteOn, new AMidiInput::MidiEventData(fMidiData), 0, nullptr, kRollingNote));
}
