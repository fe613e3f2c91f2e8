// The mode table of AModeController: names, kinds, mode keys and child members, the lookups
// over it and the mode LEDs named after its rows.

#include "firmware/core/framework/AModeController.h"

#include "firmware/leds/ALedManager.h"
#include "firmware/core/events/EffectBusNames.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace
{
    // Table order decides which row a lookup finds first: the four bus rows share EffectMode,
    // so a lookup by that event finds "delay".
    const AModeController::ModeEntry kModeEntries[] = {
        {"Browse", AModeController::Browser, BrowseMode, &AModeController::ActivateBrowseChild},
        {"Browse Samples", AModeController::SampleBrowser, SampleBrowseMode, &AModeController::ActivateBrowseChild},
        {"Export", AModeController::Export, ExportMode, &AModeController::ActivateExportChild},
        {"Instrument", AModeController::Instrument, InstrumentMode, &AModeController::ActivateKitChild},
        {"Kit", AModeController::Kit, KitMode, &AModeController::ActivateKitChild},
        {"Mixx", AModeController::Mixx, MixxMode, &AModeController::ActivateMixxChild},
        {"Pattern", AModeController::Pattern, PatternMode, &AModeController::ActivatePatternChild},
        {"Sample", AModeController::Sample, SampleMode, &AModeController::ActivateSampleChild},
        {"Song", AModeController::Song, SongMode, &AModeController::ActivateSongChild},
        {"System", AModeController::System, SystemMode, &AModeController::ActivateSystemChild},
        {"Volume", AModeController::Volume, VolumeButton, &AModeController::ActivateVolumeChild},
        {EffectBusNames::kDelay, AModeController::DelayBus, EffectMode, &AModeController::ActivateEffectChild},
        {EffectBusNames::kReverb, AModeController::ReverbBus, EffectMode, &AModeController::ActivateEffectChild},
        {EffectBusNames::kFreak, AModeController::FreakBus, EffectMode, &AModeController::ActivateEffectChild},
        {EffectBusNames::kCompEq, AModeController::CompEqBus, EffectMode, &AModeController::ActivateEffectChild},
    };

    // A linear search in table order, where the key's type picks the ModeEntry operator==. A miss
    // returns the end pointer, which callers compare with ModeEntriesEnd.
    template <class Key>
    const AModeController::ModeEntry* Find(const Key& key)
    {
        return std::find_if(std::begin(kModeEntries), std::end(kModeEntries),
                            [&](const AModeController::ModeEntry& entry) { return entry == key; });
    }

    // The LED of the mode's row, or null for a mode without a row or without an LED manager.
    const char* LedName(AModeController::MajorMode mode)
    {
        // The mode's LED is named with the same string as its table row.
        const AModeController::ModeEntry* entry = AModeController::ModeEntryFor(mode);
        // Null makes every LED call below a no-op, and ModeLedIsLit answers false.
        if (entry == AModeController::ModeEntriesEnd() || ALedManager::Installed() == nullptr)
            return nullptr;
        return entry->name;
    }
}

bool AModeController::ModeEntry::operator==(const char* other) const
{
    // Names are compared with strcmp, so "kit" does not match the "Kit" row.
    return other != nullptr && std::strcmp(name, other) == 0;
}

const AModeController::ModeEntry* AModeController::ModeEntriesBegin()
{
    return std::begin(kModeEntries);
}

const AModeController::ModeEntry* AModeController::ModeEntriesEnd()
{
    return std::end(kModeEntries);
}

const AModeController::ModeEntry* AModeController::ModeEntryFor(MajorMode mode)
{
    // NoMode has no row, so it always gets the end pointer.
    return Find(mode);
}

const AModeController::ModeEntry* AModeController::ModeEntryFor(FirmwareEventType event)
{
    return Find(event);
}

const AModeController::ModeEntry* AModeController::ModeEntryFor(const char* name)
{
    return Find(name);
}

const char* AModeController::ModeName() const
{
    const ModeEntry* entry = ModeEntryFor(fModeType);
    // NoMode and any other mode without a row report "Unknown".
    return entry != ModeEntriesEnd() ? entry->name : "Unknown";
}

AModeController::MajorMode AModeController::ModeWithName(const std::string& name) const
{
    // The c_str of a std::string is never null, so every name reaches the strcmp; an empty name
    // matches no row.
    const ModeEntry* entry = ModeEntryFor(name.c_str());
    return entry != ModeEntriesEnd() ? entry->mode : NoMode;
}

AModeController::MajorMode AModeController::ConvertEventToMajorMode(const AFirmwareEvent& event)
{
    const ModeEntry* entry = ModeEntryFor(event.Type());
    // All four bus rows share EffectMode, so that event always converts to DelayBus, and no event
    // converts to ReverbBus, FreakBus or CompEqBus. Events without a row give NoMode.
    return entry != ModeEntriesEnd() ? entry->mode : NoMode;
}

void AModeController::LightModeLed(MajorMode mode, bool on)
{
    if (const char* name = LedName(mode))
        ALedManager::Installed()->LightLed(name, on, ALedManager::kContinuous);
}

void AModeController::BlinkModeLed(MajorMode mode, bool on)
{
    if (const char* name = LedName(mode))
        ALedManager::Installed()->BlinkLed(name, on);
}

bool AModeController::ModeLedIsLit(MajorMode mode)
{
    const char* name = LedName(mode);
    return name != nullptr && ALedManager::Installed()->LedIsLit(name);
}
