/*
 * Keeps three lists under fLock: rolling notes, scheduled notes that wait one delay before
 * rolling, and stopped notes. Removing or cancelling a note stops it and moves it to fStoppedNotes
 * instead of deleting it, since the timer thread may be firing it at that moment. Only
 * TakeAllNotes hands notes out for destruction, and they are destroyed outside the lock. A
 * scheduled note fires once, posting its note, and then starts every waiting note rolling.
 */
#include "firmware/modes/model/notes/ARollingNoteHandler.h"

#include "firmware/leds/ALedManager.h"
#include "firmware/core/events/APortTimer.h"
#include "firmware/modes/model/notes/ARollingNote.h"

#include <algorithm>

ARollingNoteHandler::ARollingNoteHandler() = default;

ARollingNoteHandler::~ARollingNoteHandler()
{
    // Destroyed outside the lock: each waits for a repeat of its own under way.
    std::vector<std::unique_ptr<ARollingNote>> notes = TakeAllNotes();
    // Destruction happens here, after TakeAllNotes has let go of the lock.
    notes.clear();
}

std::vector<std::unique_ptr<ARollingNote>> ARollingNoteHandler::TakeAllNotes()
{
    const juce::ScopedLock lock(fLock);
    std::vector<std::unique_ptr<ARollingNote>> notes;
    for (std::unique_ptr<ARollingNote>& note : fRollingNotes)
        notes.push_back(std::move(note));
    for (std::unique_ptr<ARollingNote>& note : fStoppedNotes)
        notes.push_back(std::move(note));
    for (std::unique_ptr<AScheduledRollingNote>& note : fScheduledNotes)
        notes.push_back(std::move(note));
    fScheduledNotes.clear();
    fRollingNotes.clear();
    fStoppedNotes.clear();
    // Each note is stopped before it is returned, so none posts another repeat between being taken
    // and being destroyed.
    for (std::unique_ptr<ARollingNote>& note : notes)
        note->Stop();
    return notes;
}

void ARollingNoteHandler::SetRolling(bool on)
{
    fRolling.store(on);
    if (!on)
    {
        // Turning ROLL off frees every note now, whether it is rolling, scheduled or already
        // stopped.
        std::vector<std::unique_ptr<ARollingNote>> notes = TakeAllNotes();
        notes.clear();
    }
    if (ALedManager* leds = ALedManager::Installed())
        leds->LightLed(kRollLedName, on, ALedManager::kContinuous);
}

void ARollingNoteHandler::AddRollingNote(const AMidiInput::MidiEventData& midiData, int periodMs)
{
    const juce::ScopedLock lock(fLock);
    // One roll per note number; a second add for a rolling note is ignored.
    if (NoteRolls(midiData.data1))
        return;
    fRollingNotes.push_back(std::unique_ptr<ARollingNote>(new ARollingNote(midiData, periodMs)));
}

void ARollingNoteHandler::RemoveRollingNote(unsigned long note)
{
    const juce::ScopedLock lock(fLock);
    auto rolling = std::find_if(fRollingNotes.begin(), fRollingNotes.end(),
                                [note](const std::unique_ptr<ARollingNote>& entry) { return *entry == note; });
    if (rolling == fRollingNotes.end())
        return;
    (*rolling)->Stop();
    // The note is kept alive in fStoppedNotes until TakeAllNotes, since a firing may still be
    // under way.
    fStoppedNotes.push_back(std::move(*rolling));
    fRollingNotes.erase(rolling);
}

bool ARollingNoteHandler::NoteRolls(unsigned long note) const
{
    const juce::ScopedLock lock(fLock);
    return std::any_of(fRollingNotes.begin(), fRollingNotes.end(),
                       [note](const std::unique_ptr<ARollingNote>& entry) { return *entry == note; });
}

void ARollingNoteHandler::ScheduleRollingNote(const AMidiInput::MidiEventData& midiData, int periodMs, int delayMs)
{
    // A delay at or below 0 starts the roll at once, without scheduling.
    if (delayMs <= 0)
    {
        AddRollingNote(midiData, periodMs);
        return;
    }
    const juce::ScopedLock lock(fLock);
    // The scheduled note's timer period is the delay, and the roll period is kept apart for later.
    fScheduledNotes.push_back(
        std::unique_ptr<AScheduledRollingNote>(new AScheduledRollingNote(midiData, periodMs, delayMs, this)));
}

bool ARollingNoteHandler::ScheduledRollingNotes() const
{
    const juce::ScopedLock lock(fLock);
    return !fScheduledNotes.empty();
}

void ARollingNoteHandler::CancelScheduledRollingNote(unsigned long note)
{
    const juce::ScopedLock lock(fLock);
    auto scheduled = std::find_if(fScheduledNotes.begin(), fScheduledNotes.end(),
                                  [note](const std::unique_ptr<AScheduledRollingNote>& entry) { return *entry == note; });
    if (scheduled == fScheduledNotes.end())
        return;
    (*scheduled)->Stop();
    fStoppedNotes.push_back(std::move(*scheduled));
    fScheduledNotes.erase(scheduled);
}

void ARollingNoteHandler::CancelScheduledRollingNotes()
{
    const juce::ScopedLock lock(fLock);
    for (std::unique_ptr<AScheduledRollingNote>& entry : fScheduledNotes)
    {
        entry->Stop();
        fStoppedNotes.push_back(std::move(entry));
    }
    fScheduledNotes.clear();
}

void ARollingNoteHandler::FlushScheduledRollingNotes()
{
    const juce::ScopedLock lock(fLock);
    // AddRollingNote takes fLock again on the same thread, which juce's CriticalSection allows.
    // Notes are drained from the back, and a note that already rolls is skipped by AddRollingNote.
    while (!fScheduledNotes.empty())
    {
        std::unique_ptr<AScheduledRollingNote> entry = std::move(fScheduledNotes.back());
        fScheduledNotes.pop_back();
        AddRollingNote(entry->GetMidiData(), entry->RollPeriod());
        // It may be the one firing now: stopped and kept, never deleted here.
        entry->Stop();
        fStoppedNotes.push_back(std::move(entry));
    }
}

ARollingNoteHandler::AScheduledRollingNote::AScheduledRollingNote(const AMidiInput::MidiEventData& midiData,
                                                                  int rollPeriodMs, int delayMs,
                                                                  ARollingNoteHandler* handler)
    : ARollingNote(midiData, delayMs), fHandler(handler), fRollPeriod(rollPeriodMs > 0 ? rollPeriodMs : 1)
{
}

ARollingNoteHandler::AScheduledRollingNote::~AScheduledRollingNote()
{
    if (APortTimer* timer = APortTimer::FirmwareTimer())
        timer->RemoveTimerClient(this);
}

void ARollingNoteHandler::AScheduledRollingNote::PortTimerFired(int time)
{
    // A stopped scheduled note only lets the base remove it from the timer.
    if (Stopped())
    {
        ARollingNote::PortTimerFired(time);
        return;
    }
    // The note is struck on the grid point; then every waiting roll starts from it.
    ARollingNote::PortTimerFired(time);
    // The flush also stops this note, so its next firing takes it off the timer.
    fHandler->FlushScheduledRollingNotes();
}
