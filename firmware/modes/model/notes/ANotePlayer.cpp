#include "firmware/modes/model/notes/ANotePlayer.h"

#include "engine/core/facade/CoreNotes.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentList.h"

#include <climits>
#include <exception>
#include <iostream>

namespace
{
    // The velocity-0 trigger that ends a held note of a gate instrument (other trigger modes
    // ignore it).
    void ReleaseOn(const boost::shared_ptr<D2Urod::Instrument>& instrument, int track)
    {
        Core::TriggerInstrument(instrument, 0.0f, 0, 0.0f, track, 0, nullptr);
    }
}

bool ANotePlayer::NoteOn(unsigned long note, float velocity, const Target& target)
{
    if (velocity == 0.0f)
        return NoteOff(note, target);
    if (target.instruments == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(fLock);
    const boost::shared_ptr<D2Urod::Instrument> instrument =
        note <= UINT_MAX ? target.instruments->instrument_for_note(static_cast<unsigned>(note))
                         : boost::shared_ptr<D2Urod::Instrument>();
    bool result;
    // The kit's road (no track, no strip) and the pattern's; both sound the same instrument.
    if (target.track < 0 && target.strip == nullptr)
        result = Core::KitModeNoteOn(target.instruments, note, velocity);
    else
    {
        try
        {
            result = Core::PatternModeNoteOn(target.instruments, note, velocity, target.tick, target.track,
                                             target.frameOffset, target.strip);
        }
        catch (const std::exception& error)
        {
            std::cerr << "exception with note on: " << error.what() << "\n";
            result = false;
        }
    }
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
        try
        {
            if (target.track < 0 && target.strip == nullptr)
                return Core::KitModeNoteOn(target.instruments, note, 0.0f);
            return Core::PatternModeNoteOn(target.instruments, note, 0.0f, target.tick, target.track, 0,
                                           target.strip);
        }
        catch (const std::exception& error)
        {
            std::cerr << "exception with note on: " << error.what() << "\n";
            return false;
        }
    }
    std::vector<Strike>& strikes = struck->second;
    std::vector<Strike> released;
    for (auto strike = strikes.begin(); strike != strikes.end();)
    {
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
    const std::vector<Strike> released = std::move(struck->second);
    fStrikes.erase(struck);
    return Release(released);
}

void ANotePlayer::AllNotesOff()
{
    std::lock_guard<std::mutex> lock(fLock);
    for (const auto& struck : fStrikes)
        Release(struck.second);
    fStrikes.clear();
}

bool ANotePlayer::Release(const std::vector<Strike>& strikes)
{
    bool result = true;
    for (auto strike = strikes.rbegin(); strike != strikes.rend(); ++strike)
    {
        // Without an engine nothing sounds, so nothing is left to release.
        try
        {
            ReleaseOn(strike->instrument, strike->track);
        }
        catch (const std::exception& error)
        {
            std::cerr << "exception with note off: " << error.what() << "\n";
            result = false;
        }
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
