/*
 * Keeps rolling notes in two owning lists under one recursive juce lock. RemoveRollingNote stops a
 * note and moves it from the rolling list to the stopped list. Only TakeAllNotes empties both
 * lists, and it runs from SetRolling(false) and the destructor. The taken notes are destroyed only
 * after that lock has been released.
 */
#include "firmware/modes/pattern/ARollingNoteHandler.h"

#include "firmware/leds/ALedManager.h"
#include "firmware/core/AFirmware.h"
#include "firmware/modes/pattern/ARollingNote.h"

#include <algorithm>

ARollingNoteHandler::ARollingNoteHandler() = default;

ARollingNoteHandler::~ARollingNoteHandler()
{
    // Destroyed outside the lock: each waits for a repeat of its own under way.
    std::vector<std::unique_ptr<ARollingNote>> notes = TakeAllNotes();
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
    fRollingNotes.clear();
    fStoppedNotes.clear();
    // Each note is stopped while the lock is still held, before the caller destroys it outside the
    // lock.
    for (std::unique_ptr<ARollingNote>& note : notes)
        note->Stop();
    return notes;
}

void ARollingNoteHandler::SetRolling(bool on)
{
    fRolling.store(on);
    if (!on)
    {
        std::vector<std::unique_ptr<ARollingNote>> notes = TakeAllNotes();
        // The notes are destroyed here, after TakeAllNotes has returned and released the lock.
        notes.clear();
    }
    if (ALedManager* leds = AFirmware::LedManagerSingleton())
        leds->LightLed(kRollLedName, on, ALedManager::kContinuous);
}

void ARollingNoteHandler::AddRollingNote(const AMidiInput::MidiEventData& midiData, int periodMs)
{
    const juce::ScopedLock lock(fLock);
    // Adding a note number that already rolls does nothing. The juce CriticalSection is
    // re-entrant, so NoteRolls can lock again inside this lock.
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
    // Moving the note before erasing it keeps ownership in fStoppedNotes, so erase only drops the
    // emptied slot.
    fStoppedNotes.push_back(std::move(*rolling));
    fRollingNotes.erase(rolling);
}

bool ARollingNoteHandler::NoteRolls(unsigned long note) const
{
    const juce::ScopedLock lock(fLock);
    return std::any_of(fRollingNotes.begin(), fRollingNotes.end(),
                       [note](const std::unique_ptr<ARollingNote>& entry) { return *entry == note; });
}
