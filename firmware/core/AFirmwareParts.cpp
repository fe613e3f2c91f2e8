/*
 * Default factories and hooks the firmware calls during start-up and clean-up. Each Make function
 * returns a new object that the caller owns. The engine hooks forward to Core. The settings hooks
 * only load defaults and apply them, writing nothing back. A subclass overrides any of these
 * virtuals to replace one step.
 */
#include "firmware/core/AFirmwareParts.h"

#include "desktop/shell/ALedManager.h"
#include "engine/core/Core.h"
#include "engine/core/Vozozuzu.h"
#include "firmware/core/AFirmware.h"
#include "firmware/core/AUndoManager.h"
#include "firmware/core/AVozozuzuEventBroadcaster.h"
#include "firmware/lcd/ADisplay.h"
#include "firmware/lcd/AImageManager.h"
#include "firmware/midi/APortTimer.h"
#include "firmware/modes/system/ASystemSettings.h"

#include <juce_core/juce_core.h>

AFirmwareParts::~AFirmwareParts() = default;

ADisplay* AFirmwareParts::MakeDisplay()
{
    return new ADisplay;
}

AImageManager* AFirmwareParts::MakeImageManager()
{
    return new AImageManager;
}

ASystemSettings* AFirmwareParts::MakeSystemSettings()
{
    return new ASystemSettings;
}

APortTimer* AFirmwareParts::MakePortTimer()
{
    return new APortTimer;
}

ALedManager* AFirmwareParts::MakeLedManager()
{
    return new ALedManager;
}

AUndoManager* AFirmwareParts::MakeUndoManager()
{
    return new AUndoManager;
}

AVozozuzuEventBroadcaster* AFirmwareParts::MakeEngineEventBroadcaster()
{
    return new AVozozuzuEventBroadcaster;
}

void AFirmwareParts::StartEngine()
{
    Core::StartEngine();
}

void AFirmwareParts::PrepareEngineSong(const std::string& defaultSongPath)
{
    // A song already loaded is kept; only an engine with no song gets the placeholder from
    // defaultSongPath.
    if (Core::GetEngine()->getSong() != nullptr)
        return;
    Core::PlaySong(new juce::File(defaultSongPath));
    // Stopping right after PlaySong leaves the placeholder song loaded but not playing.
    Core::Stop();
}

void AFirmwareParts::StopEngine()
{
    // Stops only when an engine instance exists, so this hook does nothing when no engine has been
    // made.
    if (D2Urod::Vozozuzu::instance_if_any() != nullptr)
        Core::Stop();
}

void AFirmwareParts::ReleaseEngine()
{
    Core::CleanUp();
}

void AFirmwareParts::ReadSystemSettings(ASystemSettings& settings)
{
    settings.UseDefaultSettings();
}

void AFirmwareParts::WriteSystemSettings(ASystemSettings&)
{
}

void AFirmwareParts::ReadFirmwareSettings(AFirmware& firmware)
{
    firmware.UseDefaultSettings();
}

void AFirmwareParts::WriteFirmwareSettings(AFirmware&)
{
}

void AFirmwareParts::ApplySystemSettings(ASystemSettings& settings)
{
    settings.Apply();
}
