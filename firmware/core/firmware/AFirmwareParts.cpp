/*
 * Gives AFirmwareParts its default behaviour. Each Make function allocates a fresh object with new
 * and hands it to the caller. The other calls forward to the MIDI input, the file manager, the
 * engine facade Core, the settings objects and the effect manager, and calls that take a pointer
 * do nothing when it is null.
 */
#include "firmware/core/firmware/AFirmwareParts.h"

#include "firmware/leds/ALedManager.h"
#include "engine/core/facade/Core.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/effects/AEffectManager.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/core/framework/AUndoManager.h"
#include "firmware/core/firmware/AVozozuzuEventBroadcaster.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/display/AImageManager.h"
#include "firmware/midi/ABeatClock.h"
#include "firmware/midi/AMidiClockMaster.h"
#include "firmware/midi/AMidiInput.h"
#include "firmware/midi/AMidiOutput.h"
#include "firmware/midi/AMidiRealtimeConsumer.h"
#include "firmware/core/events/APortTimer.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <juce_core/juce_core.h>

// Defined here rather than in the class, so the virtual destructor has one out-of-line definition.
AFirmwareParts::~AFirmwareParts() = default;

ADisplay* AFirmwareParts::MakeDisplay()
{
    return new ADisplay;
}

AImageManager* AFirmwareParts::MakeImageManager()
{
    return new AImageManager;
}

AHardwareFileManager* AFirmwareParts::MakeFileManager()
{
    return new AHardwareFileManager;
}

ASystemSettings* AFirmwareParts::MakeSystemSettings()
{
    return new ASystemSettings;
}

ABeatClock* AFirmwareParts::MakeBeatClock()
{
    return new ABeatClock;
}

APortTimer* AFirmwareParts::MakePortTimer()
{
    return new APortTimer;
}

ALedManager* AFirmwareParts::MakeLedManager()
{
    return new ALedManager;
}

AMidiInput* AFirmwareParts::MakeMidiInput()
{
    return new AMidiInput;
}

AMidiOutput* AFirmwareParts::MakeMidiOutput()
{
    return new AMidiOutput;
}

AUndoManager* AFirmwareParts::MakeUndoManager()
{
    return new AUndoManager;
}

AVozozuzuEventBroadcaster* AFirmwareParts::MakeEngineEventBroadcaster()
{
    return new AVozozuzuEventBroadcaster;
}

AMidiClockMaster* AFirmwareParts::MakeMidiClockMaster()
{
    return new AMidiClockMaster;
}

AMidiRealtimeConsumer* AFirmwareParts::MakeMidiRealtimeConsumer()
{
    return new AMidiRealtimeConsumer;
}

void AFirmwareParts::AddMidiConsumer(AMidiInput* input, AMidiInputConsumer* consumer)
{
    if (input != nullptr && consumer != nullptr)
        input->AddConsumer(consumer);
}

void AFirmwareParts::RemoveMidiConsumer(AMidiInput* input, AMidiInputConsumer* consumer)
{
    if (input != nullptr && consumer != nullptr)
        input->RemoveConsumer(consumer);
}

void AFirmwareParts::CloseMidiInput(AMidiInput* input)
{
    if (input != nullptr)
        input->Close();
}

void AFirmwareParts::InitializeFileManager(AHardwareFileManager* manager)
{
    if (manager != nullptr)
        manager->Initialize();
}

void AFirmwareParts::ShutDownFileManager(AHardwareFileManager* manager)
{
    if (manager != nullptr)
        manager->ShutDown();
}

void AFirmwareParts::StartEngine()
{
    Core::StartEngine();
}

std::string AFirmwareParts::TakeEngineNote()
{
    return Core::TakePreferencesNote();
}

void AFirmwareParts::OpenEngine()
{
    Core::Reopen();
}

void AFirmwareParts::PrepareEngineSong(const std::string& defaultSongPath)
{
    // An engine that already holds a song keeps it, so a reopened engine is not given the
    // placeholder again.
    if (Core::GetEngine()->getSong() != nullptr)
        return;
    Core::PlaySong(new juce::File(defaultSongPath));
    // Stopping right after PlaySong leaves the placeholder song loaded without playing it.
    Core::Stop();
}

void AFirmwareParts::StopEngine()
{
    // Core::Stop is reached only when instance_if_any returns an engine, so this may be called
    // when no engine was built.
    if (D2Urod::Vozozuzu::instance_if_any() != nullptr)
        Core::Stop();
}

void AFirmwareParts::ReleaseEngine()
{
    Core::CleanUp();
}

void AFirmwareParts::ReadSystemSettings(ASystemSettings& settings)
{
    // The manager is looked up through AFirmware::HardwareFileManagerSingleton at each call, not
    // taken from a parameter; without one the settings take their defaults.
    if (AHardwareFileManager* manager = AFirmware::HardwareFileManagerSingleton())
        manager->ReadPersistentSettings(&settings);
    else
        settings.UseDefaultSettings();
}

void AFirmwareParts::WriteSystemSettings(ASystemSettings& settings)
{
    // Without a manager the settings are not written and no error is reported.
    if (AHardwareFileManager* manager = AFirmware::HardwareFileManagerSingleton())
        manager->WritePersistentSettings(&settings);
}

void AFirmwareParts::ReadFirmwareSettings(AFirmware& firmware)
{
    // The firmware's own node is read the same way, with the firmware's defaults as the fallback.
    if (AHardwareFileManager* manager = AFirmware::HardwareFileManagerSingleton())
        manager->ReadPersistentSettings(&firmware);
    else
        firmware.UseDefaultSettings();
}

void AFirmwareParts::WriteFirmwareSettings(AFirmware& firmware)
{
    if (AHardwareFileManager* manager = AFirmware::HardwareFileManagerSingleton())
        manager->WritePersistentSettings(&firmware);
}

void AFirmwareParts::ApplySystemSettings(ASystemSettings& settings)
{
    settings.Apply();
}

void AFirmwareParts::SelectFreakEffect(const std::string& effectName)
{
    // Goes straight to the effect manager's single instance, not through the engine facade.
    EffectsApi::AEffectManager::GetInstance()->SelectFreakEffect(effectName);
}
