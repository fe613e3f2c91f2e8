// The firmware's singletons: the holders of what it makes, and the accessors, which answer
// what is installed for the floors below (the firmware installs what it makes).

#include "firmware/core/firmware/AFirmware.h"

#include "firmware/core/framework/AUndoManager.h"
#include "firmware/lcd/display/AImageManager.h"
#include "firmware/leds/ALedManager.h"
#include "firmware/midi/ABeatClock.h"
#include "firmware/midi/AMidiInput.h"
#include "firmware/midi/AMidiOutput.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/storage/AHardwareFileManager.h"

// Holders of the objects the firmware itself makes. Each stays null until start-up creates and
// installs its object, and goes back to null when clean-up releases it.
AHardwareFileManager* AFirmware::fHardwareFileManagerSingleton = nullptr;
ASystemSettings* AFirmware::fSystemSettingsSingleton = nullptr;
ABeatClock* AFirmware::fBeatClockSingleton = nullptr;
AImageManager* AFirmware::fImageManagerSingleton = nullptr;
ALedManager* AFirmware::fLedManagerSingleton = nullptr;
AMidiInput* AFirmware::fMidiInputSingleton = nullptr;
AMidiOutput* AFirmware::fMidiOutputSingleton = nullptr;
AUndoManager* AFirmware::fUndoManagerSingleton = nullptr;

// Returns the type's installed instance instead of reading fHardwareFileManagerSingleton, so
// callers get whatever is installed even when the holder is empty.
AHardwareFileManager* AFirmware::HardwareFileManagerSingleton()
{
    return AHardwareFileManager::Installed();
}

ASystemSettings* AFirmware::SystemSettingsSingleton()
{
    return ASystemSettings::Installed();
}

// Like the other accessors, this asks the type rather than the holder; the holder only records
// what the firmware made so that clean-up can uninstall and delete it.
ABeatClock* AFirmware::BeatClockSingleton()
{
    return ABeatClock::Installed();
}

AImageManager* AFirmware::ImageManagerSingleton()
{
    return AImageManager::Installed();
}

ALedManager* AFirmware::LedManagerSingleton()
{
    return ALedManager::Installed();
}

AMidiInput* AFirmware::MidiInputSingleton()
{
    return AMidiInput::Installed();
}

AMidiOutput* AFirmware::MidiOutputSingleton()
{
    return AMidiOutput::Installed();
}

AUndoManager* AFirmware::UndoManagerSingleton()
{
    // Returns the installed undo manager, which may be null before start-up installs one or after
    // clean-up uninstalls it.
    return AUndoManager::Installed();
}
