/*
 * fStrikes maps each sounding note to its strikes in the order they came, each with its instrument
 * and track. NoteOn looks up the instrument, triggers it and records the strike. NoteOff,
 * ReleaseStrikes and AllNotesOff take strikes out and hand them to Release, which sends velocity-0
 * triggers, newest first. Every path that triggers holds fLock, so the engine receives a note's
 * strikes and releases in arrival order.
 */
#include "firmware/modes/model/notes/ANotePlayer.h"

#include "engine/core/facade/CoreNotes.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentList.h"

#include <climits>
#include <exception>
#include <iostream>

namespace
{
    // The kit's instrument for the note, or none.
    boost::shared_ptr<D2Urod::Instrument> InstrumentFor(const ANotePlayer::Target& target, unsigned long note)
    {
        // The note is cast to unsigned for instrument_for_note, so a value above UINT_MAX is
        // answered with no instrument rather than wrapped.
        if (target.instruments == nullptr || note > UINT_MAX)
            return boost::shared_ptr<D2Urod::Instrument>();
        return target.instruments->instrument_for_note(static_cast<unsigned>(note));
    }

    // Sounds the instrument on the target's track through its strip (kit mode: neither); a
    // velocity of 0 ends a held note of a gate instrument (other trigger modes ignore it). False
    // when the engine failed.
    bool Trigger(const boost::shared_ptr<D2Urod::Instrument>& instrument, float velocity, const ANotePlayer::Target& target)
    {
        try
        {
            Core::TriggerInstrument(instrument, velocity, target.tick, 0.0f, target.track,
                                    velocity != 0.0f ? target.frameOffset : 0, target.strip);
            return true;
        }
        catch (const std::exception& error)
        {
            std::cerr << "exception with note " << (velocity != 0.0f ? "on" : "off") << ": " << error.what() << "\n";
        }
        catch (...)
        {
            std::cerr << "exception with note " << (velocity != 0.0f ? "on" : "off") << "\n";
        }
        return false;
    }
}

bool ANotePlayer::NoteOn(unsigned long note, float velocity, const Target& target)
{
    // This must come before the lock_guard, because NoteOff takes fLock itself and std::mutex is
    // not recursive.
    if (velocity == 0.0f)
        return NoteOff(note, target);
    if (target.instruments == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(fLock);
    const boost::shared_ptr<D2Urod::Instrument> instrument = InstrumentFor(target, note);
    const bool result = Trigger(instrument, velocity, target);
    // Strikes accumulate per note. Example: note 36 struck on track 2 and then on track 3 keeps
    // two strikes. A failed trigger or a missing instrument records nothing.
    if (result && instrument)
        fStrikes[note].push_back(Strike{instrument, target.track});
    return result;
}

bool ANotePlayer::NoteOff(unsigned long note, const Target& target)
{
    std::lock_guard<std::mutex> lock(fLock);
    const auto struck = fStrikes.find(note);
    if (struck == fStrikes.end())
    {
        if (target.instruments == nullptr)
            return false;
        // Not struck here: released on the target's kit as it stands.
        return Trigger(InstrumentFor(target, note), 0.0f, target);
    }
    std::vector<Strike>& strikes = struck->second;
    std::vector<Strike> released;
    for (auto strike = strikes.begin(); strike != strikes.end();)
    {
        // Example: strikes on tracks 2 and 3 with a NoteOff for track 3 release only the second.
        // For track 5 nothing matches, so the swap below releases both.
        if (strike->track == target.track)
        {
            released.push_back(*strike);
            strike = strikes.erase(strike);
        }
        else
            ++strike;
    }
    if (released.empty())
        released.swap(strikes);
    // The key is erased once it has no strikes left, so SoundingNotes and Strikes see only notes
    // still waiting.
    if (strikes.empty())
        fStrikes.erase(struck);
    return Release(released);
}

bool ANotePlayer::ReleaseStrikes(unsigned long note)
{
    std::lock_guard<std::mutex> lock(fLock);
    const auto struck = fStrikes.find(note);
    if (struck == fStrikes.end())
        return false;
    // The vector is moved out before the map entry is erased.
    const std::vector<Strike> released = std::move(struck->second);
    fStrikes.erase(struck);
    return Release(released);
}

void ANotePlayer::AllNotesOff()
{
    std::lock_guard<std::mutex> lock(fLock);
    // std::map iterates its keys in rising order, which gives the rising note order of the
    // releases.
    for (const auto& struck : fStrikes)
        Release(struck.second);
    fStrikes.clear();
}

bool ANotePlayer::Release(const std::vector<Strike>& strikes)
{
    bool result = true;
    for (auto strike = strikes.rbegin(); strike != strikes.rend(); ++strike)
    {
        // A default Target has no instruments, no strip, tick 0 and offset 0. Only the track
        // recorded with the strike is carried over.
        Target target;
        target.track = strike->track;
        // Trigger is evaluated before result, so every strike is still released after an earlier
        // one failed.
        result = Trigger(strike->instrument, 0.0f, target) && result;
    }
    return result;
}

std::vector<unsigned long> ANotePlayer::SoundingNotes() const
{
    std::lock_guard<std::mutex> lock(fLock);
    std::vector<unsigned long> notes;
    for (const auto& struck : fStrikes)
        notes.push_back(struck.first);
    return notes;
}

int ANotePlayer::Strikes(unsigned long note) const
{
    std::lock_guard<std::mutex> lock(fLock);
    const auto struck = fStrikes.find(note);
    return struck != fStrikes.end() ? static_cast<int>(struck->second.size()) : 0;
}
