#pragma once

#include <string>

class ABeatClock;
class ADisplay;
class AFirmware;
class AHardwareFileManager;
class AImageManager;
class ALedManager;
class AMidiClockMaster;
class AMidiInput;
class AMidiInputConsumer;
class AMidiOutput;
class AMidiRealtimeConsumer;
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

    // The singletons, each made once; the firmware owns what these return. The firmware goes
    // on without a file manager, a beat clock, MIDI or clock objects that come back null.
    virtual ADisplay* MakeDisplay();
    virtual AImageManager* MakeImageManager();
    virtual AHardwareFileManager* MakeFileManager();
    virtual ASystemSettings* MakeSystemSettings();
    virtual ABeatClock* MakeBeatClock();
    virtual APortTimer* MakePortTimer();
    virtual ALedManager* MakeLedManager();
    virtual AMidiInput* MakeMidiInput();
    virtual AMidiOutput* MakeMidiOutput();
    virtual AUndoManager* MakeUndoManager();
    // Starts polling the engine's event queue on the port timer.
    virtual AVozozuzuEventBroadcaster* MakeEngineEventBroadcaster();
    virtual AMidiClockMaster* MakeMidiClockMaster();
    virtual AMidiRealtimeConsumer* MakeMidiRealtimeConsumer();

    // MIDI input's consumers, registered at start-up and removed at clean-up, and closing
    // MIDI input. Nothing without an input or a consumer.
    virtual void AddMidiConsumer(AMidiInput* input, AMidiInputConsumer* consumer);
    virtual void RemoveMidiConsumer(AMidiInput* input, AMidiInputConsumer* consumer);
    virtual void CloseMidiInput(AMidiInput* input);

    // The file manager loads or creates the settings document, sets up the user store and
    // takes in the stores present; at exit it saves the document. Nothing without a manager.
    virtual void InitializeFileManager(AHardwareFileManager* manager);
    virtual void ShutDownFileManager(AHardwareFileManager* manager);

    // The engine: built (it starts its audio driver on the default devices), given its
    // placeholder song from the file at that path and left stopped, stopped, and released.
    virtual void StartEngine();
    // A new start-up may reach the engine again (its earlier steps set the tempo).
    virtual void OpenEngine();
    virtual void PrepareEngineSong(const std::string& defaultSongPath);
    virtual void StopEngine();
    virtual void ReleaseEngine();
    // What the engine has to tell the user once it has started (a preferences file it refused
    // and kept aside); empty when nothing, and after the first call.
    virtual std::string TakeEngineNote();

    // The settings document, through the file manager; without one, settings start from their
    // defaults and nothing is written.
    virtual void ReadSystemSettings(ASystemSettings& settings);
    virtual void WriteSystemSettings(ASystemSettings& settings);
    virtual void ReadFirmwareSettings(AFirmware& firmware);
    virtual void WriteFirmwareSettings(AFirmware& firmware);

    // Opens the devices the settings name and pushes them to the engine.
    virtual void ApplySystemSettings(ASystemSettings& settings);
    // Puts the named effect on the freak bus.
    virtual void SelectFreakEffect(const std::string& effectName);
};
