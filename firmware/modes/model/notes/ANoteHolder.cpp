/*
 * Keeps two multimaps, each pairing a note with its instrument. fPendingNotes holds the presses
 * down now, and fHeldNotes holds the latched notes. NoteOn either unlatches a note or records its
 * press, and NoteOff forgets a press. ToggleHold moves the pending presses into the latch through
 * TransferCache, and FlushNotes empties the latch and releases it outside the lock. The LED is
 * refreshed after each change, with the lock already let go.
 */
#include "firmware/modes/model/notes/ANoteHolder.h"

#include "firmware/leds/ALedManager.h"
#include "firmware/modes/model/notes/ANotePlayer.h"
#include "engine/core/facade/Core.h"
#include "engine/model/Instrument.h"

#include <exception>
#include <vector>

ANoteHolder::ANoteHolder() : fHolding(false)
{
}

ANoteHolder::~ANoteHolder()
{
    UpdateHoldLed();
}

bool ANoteHolder::NoteOn(unsigned long note, const boost::shared_ptr<D2Urod::Instrument>& instrument)
{
    bool sound = true;
    {
        std::lock_guard<std::recursive_mutex> lock(fLock);
        NoteMap::iterator held = fHeldNotes.find(note);
        // find gives one entry, so only the first latched entry of the note is erased. HOLD stays
        // on while any other latched entry remains, and the press is not recorded as pending.
        if (held != fHeldNotes.end())
        {
            fHeldNotes.erase(held);
            fHolding = !fHeldNotes.empty();
            sound = false;
        }
        else
        {
            fPendingNotes.insert(NoteMap::value_type(note, instrument));
        }
    }
    UpdateHoldLed();
    return sound;
}

bool ANoteHolder::NoteOff(unsigned long note, const boost::shared_ptr<D2Urod::Instrument>& instrument)
{
    {
        std::lock_guard<std::recursive_mutex> lock(fLock);
        auto range = fPendingNotes.equal_range(note);
        for (NoteMap::iterator entry = range.first; entry != range.second; ++entry)
        {
            // Matching is by instrument pointer and stops at the first match, so two presses of
            // one note on one instrument need two NoteOffs.
            if (entry->second.get() == instrument.get())
            {
                fPendingNotes.erase(entry);
                break;
            }
        }
    }
    UpdateHoldLed();
    // The answer comes from the latch, not from the press just forgotten, so a latched note keeps
    // sounding after its pad is let go.
    return NoteIsHeld(static_cast<int>(note));
}

void ANoteHolder::TransferCache()
{
    // Called only with fLock held. Duplicate notes are kept because NoteMap is a multimap.
    fHeldNotes.insert(fPendingNotes.begin(), fPendingNotes.end());
    fPendingNotes.clear();
}

bool ANoteHolder::ToggleHold()
{
    bool ended = false;
    bool refresh = false;
    {
        std::lock_guard<std::recursive_mutex> lock(fLock);
        if (fHolding)
        {
            // With HOLD on and no pad down, HOLD ends and the caller must flush. With pads down,
            // those presses join the latch and HOLD stays on.
            if (fPendingNotes.empty())
            {
                fHolding = false;
                ended = true;
                refresh = true;
            }
            else
            {
                TransferCache();
            }
        }
        else if (!fPendingNotes.empty())
        {
            TransferCache();
            fHolding = true;
            refresh = true;
        }
    }
    if (refresh)
        UpdateHoldLed();
    return ended;
}

void ANoteHolder::FlushNotes(ANotePlayer* player)
{
    NoteMap released;
    {
        std::lock_guard<std::recursive_mutex> lock(fLock);
        // The swap empties the latch under the lock. The releases then run without it, so the
        // player and the engine are never called while the holder's lock is held.
        released.swap(fHeldNotes);
        fHolding = false;
    }
    for (const NoteMap::value_type& entry : released)
    {
        // When the player had strikes of the note, it releases them on their own tracks. Otherwise
        // the instrument gets a velocity-0 trigger on track -1 with no strip.
        if (player != nullptr && player->ReleaseStrikes(entry.first))
            continue;
        const InstrumentRef& instrument = entry.second;
        // Without an engine nothing sounds, so nothing is left to release.
        try
        {
            Core::TriggerInstrument(boost::const_pointer_cast<D2Urod::Instrument>(instrument), 0.0f, 0, 0.0f, -1, 0,
                                    nullptr);
        }
        catch (const std::exception&)
        {
        }
    }
    UpdateHoldLed();
}

bool ANoteHolder::Holding() const
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    return fHolding;
}

bool ANoteHolder::Empty() const
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    return fHeldNotes.empty();
}

bool ANoteHolder::NoteIsHeld(int note) const
{
    // A negative note can never be a key, since the keys are unsigned.
    if (note < 0)
        return false;
    std::lock_guard<std::recursive_mutex> lock(fLock);
    return fHeldNotes.find(static_cast<unsigned long>(note)) != fHeldNotes.end();
}

void ANoteHolder::UpdateHoldLed() const
{
    if (ALedManager* leds = ALedManager::Installed())
        leds->LightLed(kHoldLedName, !Empty(), ALedManager::kContinuous);
}
