#pragma once

#include <string>

class ADisplay;
class AFirmware;
class AImageManager;
class ALedManager;
class APortTimer;
class ASystemSettings;
class AUndoManager;
class AVozozuzuEventBroadcaster;

// What the firmware's start-up and clean-up make and call outside the firmware object: its
// singletons, the engine and the settings document. The program uses this class as it is;
// tests hand the firmware stand-ins (AFirmware::UseParts) that record the order of the steps
// or keep the real engine and devices out of the way.
class AFirmwareParts
{
public:
    AFirmwareParts() = default;
    AFirmwareParts(const AFirmwareParts&) = delete;
    AFirmwareParts& operator=(const AFirmwareParts&) = delete;
    virtual ~AFirmwareParts();

    // The singletons, each made once; the firmware owns what these return.
    virtual ADisplay* MakeDisplay();
    virtual AImageManager* MakeImageManager();
    virtual ASystemSettings* MakeSystemSettings();
    virtual APortTimer* MakePortTimer();
    virtual ALedManager* MakeLedManager();
    virtual AUndoManager* MakeUndoManager();
    // Starts polling the engine's event queue on the port timer.
    virtual AVozozuzuEventBroadcaster* MakeEngineEventBroadcaster();

    // The engine: built (it starts its audio driver on the default devices), given its
    // placeholder song from the file at that path and left stopped, stopped, and released.
    virtual void StartEngine();
    virtual void PrepareEngineSong(const std::string& defaultSongPath);
    virtual void StopEngine();
    virtual void ReleaseEngine();

    // The settings document. Until the file manager keeps the document, settings start from
    // their defaults and nothing is written.
    virtual void ReadSystemSettings(ASystemSettings& settings);
    virtual void WriteSystemSettings(ASystemSettings& settings);
    virtual void ReadFirmwareSettings(AFirmware& firmware);
    virtual void WriteFirmwareSettings(AFirmware& firmware);

    // Opens the devices the settings name and pushes them to the engine.
    virtual void ApplySystemSettings(ASystemSettings& settings);
};
