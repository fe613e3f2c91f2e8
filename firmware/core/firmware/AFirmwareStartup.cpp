// The firmware object's start-up and clean-up: the singletons in their order, the engine,
// the settings and the event thread.

#include "firmware/core/firmware/AFirmware.h"

#include "firmware/leds/ALedManager.h"
#include "base/errors/AAllocationException.h"
#include "base/messages/ABroadcaster.h"
#include "base/messages/AEnvelope.h"
#include "firmware/core/firmware/AFirmwareParts.h"
#include "base/messages/AFloatMessage.h"
#include "firmware/core/framework/AUndoManager.h"
#include "firmware/core/firmware/AVozozuzuEventBroadcaster.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/display/AImageManager.h"
#include "firmware/midi/ABeatClock.h"
#include "firmware/midi/AMidiClockMaster.h"
#include "firmware/midi/AMidiInput.h"
#include "firmware/midi/AMidiOutput.h"
#include "firmware/midi/AMidiRealtimeConsumer.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/storage/AHardwareFileManager.h"
#include "platform/PlatformPaths.h"

#include <exception>

namespace
{
    // An object the firmware made goes into its holder and is installed for the floors below.
    template <class T>
    void Hold(T*& holder, T* made)
    {
        holder = made;
        if (made != nullptr)
            T::Install(made);
    }

    // Empties the holder and removes what it held from the installed ones; the caller deletes it.
    template <class T>
    T* Release(T*& holder)
    {
        T* held = holder;
        holder = nullptr;
        if (held != nullptr)
            T::Uninstall(held);
        return held;
    }
}

bool AFirmware::Initialize()
{
    if (fInitialized.load())
        return true;
    // A start-up that failed before left what it made: start over from nothing.
    if (fDisplay != nullptr || fSystemSettingsSingleton != nullptr || fHardwareFileManagerSingleton != nullptr ||
        APortTimer::sFirmwareTimer != nullptr)
        ReleaseEverything();
    fInitializing.store(true);
    {
        const std::lock_guard<std::mutex> lock(fErrorsLock);
        fInitializationErrors.clear();
    }
    fSettingsWritten.store(false);
    fQuitting.store(false);
    fShutdownWaitsForDialog.store(false);
    fShutdownActionWaiting.store(false);
    try
    {
        fParts->OpenEngine();
        CreateDisplay();
        CreateImageManager();
        CreateFileManager();
        CreateSystemSettings();
        InitializeFileManager();
        ReadSystemSettings();
        BroadcastMasterVolume();
        CreateBeatClock();
        CreatePortTimer();
        CreateLedManager();
        CreateMidiInput();
        CreateMidiOutput();
        CreateUndoManager();
        CreateEngineEventBroadcaster();
        StartEngine();
        CreateMidiClockMaster();
        CreateMidiRealtimeConsumer();
        RegisterMidiConsumers();
        ReadFirmwareSettings();
        ApplySystemSettings();
        StartEventThreadOrThrow();
    }
    catch (const std::exception& e)
    {
        ReportInitializationFailure(e.what());
    }
    catch (...)
    {
        ReportInitializationFailure("Unknown error.");
    }
    fInitializing.store(false);
    if (!EventThreadRunning())
        return false;
    fInitialized.store(true);
    return true;
}

void AFirmware::ReportInitializationFailure(const std::string& reason)
{
    // The objects made so far stay in their holders; there is no event thread.
    fParts->ReleaseEngine();
    CleanUp(); // nothing: the firmware never became initialised
    const std::string message = "Tandor Virazov could not start.\n\n" + reason;
    {
        const std::lock_guard<std::mutex> lock(fErrorsLock);
        fInitializationErrors.push_back(message);
    }
    if (fDisplay != nullptr)
        AConfirmationScreen::Confirm(message, "", "", nullptr, nullptr, nullptr);
}

void AFirmware::StartInitialMode()
{
    if (!fInitialized.load() && !fInitializing.load())
        return;
    try
    {
        fParts->PrepareEngineSong(DefaultSongPath());
    }
    catch (const std::exception& e)
    {
        // The modes still come up; the panel shows why the engine has no song.
        const std::lock_guard<std::mutex> lock(fErrorsLock);
        fInitializationErrors.push_back(e.what());
    }
    AddEvent(AFirmwareEvent(fLastModeEvent, nullptr, 0, nullptr, kNoModifiers));
}

void AFirmware::UseDefaultSettings()
{
    fLastModeEvent = PatternMode;
    StartInitialMode();
    SelectDefaultFreakEffect();
}

std::string AFirmware::DefaultSongPath() const
{
    // "DefaultSong.d2song" on the factory store.
    if (const AHardwareFileManager* manager = fHardwareFileManagerSingleton)
        return manager->GetDefaultSong().GetAbsolutePathWithoutCreating();
    return Platform::FactoryDataFolder() + "/DefaultSong.d2song";
}

void AFirmware::SelectDefaultFreakEffect()
{
    fParts->SelectFreakEffect(kDefaultFreakEffectName);
}

// ---- Start-up steps ----

void AFirmware::CreateDisplay()
{
    if (fDisplay == nullptr)
        fDisplay = fParts->MakeDisplay();
}

void AFirmware::CreateImageManager()
{
    if (fImageManagerSingleton == nullptr)
        Hold(fImageManagerSingleton, fParts->MakeImageManager());
}

void AFirmware::CreateFileManager()
{
    if (fHardwareFileManagerSingleton == nullptr)
        Hold(fHardwareFileManagerSingleton, fParts->MakeFileManager());
}

void AFirmware::CreateSystemSettings()
{
    if (fSystemSettingsSingleton == nullptr)
        Hold(fSystemSettingsSingleton, fParts->MakeSystemSettings());
}

void AFirmware::InitializeFileManager()
{
    fParts->InitializeFileManager(fHardwareFileManagerSingleton);
}

void AFirmware::ReadSystemSettings()
{
    fParts->ReadSystemSettings(*fSystemSettingsSingleton);
    // Whatever builds the engine (MIDI input sets its tempo) opens the saved devices at the
    // saved rate and buffer size once, and applying the settings finds them open.
    fSystemSettingsSingleton->PrepareEngineStart();
}

void AFirmware::BroadcastMasterVolume()
{
    ABroadcaster::BroadcastMessage(kMsgMasterVolume,
                                   AEnvelope(new AFloatMessage(fSystemSettingsSingleton->MasterVolume())));
}

void AFirmware::CreateBeatClock()
{
    if (fBeatClockSingleton == nullptr)
        Hold(fBeatClockSingleton, fParts->MakeBeatClock());
}

void AFirmware::CreatePortTimer()
{
    if (APortTimer::sFirmwareTimer == nullptr)
        APortTimer::sFirmwareTimer = fParts->MakePortTimer();
}

void AFirmware::CreateLedManager()
{
    if (fLedManagerSingleton == nullptr)
        Hold(fLedManagerSingleton, fParts->MakeLedManager());
}

void AFirmware::CreateMidiInput()
{
    if (fMidiInputSingleton == nullptr)
        Hold(fMidiInputSingleton, fParts->MakeMidiInput());
}

void AFirmware::CreateMidiOutput()
{
    if (fMidiOutputSingleton == nullptr)
        Hold(fMidiOutputSingleton, fParts->MakeMidiOutput());
}

void AFirmware::CreateUndoManager()
{
    if (fUndoManagerSingleton == nullptr)
        Hold(fUndoManagerSingleton, fParts->MakeUndoManager());
}

void AFirmware::CreateEngineEventBroadcaster()
{
    if (fEngineEventBroadcaster == nullptr)
        fEngineEventBroadcaster = fParts->MakeEngineEventBroadcaster();
}

void AFirmware::StartEngine()
{
    fParts->StartEngine();
    // A preferences file the engine refused is said once, as a damaged settings file is.
    const std::string note = fParts->TakeEngineNote();
    if (!note.empty())
        ShowNote(note);
}

void AFirmware::CreateMidiClockMaster()
{
    if (fMidiClockMaster == nullptr)
        fMidiClockMaster = fParts->MakeMidiClockMaster();
}

void AFirmware::CreateMidiRealtimeConsumer()
{
    if (fMidiRealtimeConsumer != nullptr)
        return;
    fMidiRealtimeConsumer = fParts->MakeMidiRealtimeConsumer();
    if (fMidiRealtimeConsumer != nullptr)
        fMidiRealtimeConsumer->Initialize();
}

void AFirmware::RegisterMidiConsumers()
{
    // The external-clock follower first, then the controller-mode mapping.
    fParts->AddMidiConsumer(fMidiInputSingleton, fMidiRealtimeConsumer);
    fParts->AddMidiConsumer(fMidiInputSingleton, &fControllerModeConsumer);
}

void AFirmware::ReadFirmwareSettings()
{
    fParts->ReadFirmwareSettings(*this);
}

void AFirmware::ApplySystemSettings()
{
    fParts->ApplySystemSettings(*fSystemSettingsSingleton);
    const std::lock_guard<std::mutex> lock(fErrorsLock);
    fInitializationErrors = fSystemSettingsSingleton->GetInitializationErrors();
}

void AFirmware::StartEventThreadOrThrow()
{
    if (!StartEventThread())
        throw AAllocationException("Firmware event thread.");
}

// ---- Clean-up ----

void AFirmware::CleanUp()
{
    if (!fInitialized.exchange(false))
        return;
    ReleaseEverything();
}

void AFirmware::ReleaseEverything()
{
    // Clean-up never throws: a step that fails does not keep the others from running.
    auto step = [](auto&& run) {
        try
        {
            run();
        }
        catch (...)
        {
        }
    };
    step([this] { StopEventThread(); });
    step([this] { fParts->StopEngine(); });
    step([this] { EmptyScreenStack(); });
    step([this] { DeleteDisplay(); });
    step([this] { ReleaseMidiInput(); });
    step([this] { DeleteMidiRealtimeConsumer(); });
    step([this] { DeleteMidiClockMaster(); });
    step([this] { CloseMidiOutput(); });
    step([this] { DeleteEngineEventBroadcaster(); });
    step([this] { CleanUpLedManager(); });
    step([this] { WriteAndDeleteSystemSettings(); });
    step([this] { ShutDownFileManager(); });
    step([this] { DeleteBeatClock(); });
    step([this] { DeleteSingletons(); });
    // The engine goes last, before static destruction could pull anything from under its
    // audio thread.
    step([this] { fParts->ReleaseEngine(); });
}

void AFirmware::StopEventThread()
{
    if (OnEventThread())
        return;
    // A running loop is asked to end; a thread whose loop already ended (a shutdown carried
    // out on it) is still joined, so no thread outlives what it uses.
    if (EventThreadRunning())
        ExitEventHandlingThread();
    WaitForEventThread();
}

void AFirmware::EmptyScreenStack()
{
    // Controllers and dialogs are not deleted here: they only stop being active.
    for (AFirmwareEventHandler* handler = FirstHandler(); handler != nullptr; handler = FirstHandler())
    {
        PopTopmostScreen();
        handler->Deactivate();
    }
}

void AFirmware::DeleteDisplay()
{
    const std::lock_guard<std::recursive_mutex> lock(fFrameBufferLock);
    delete fDisplay;
    fDisplay = nullptr;
}

void AFirmware::ReleaseMidiInput()
{
    // The consumers go in the reverse order of their registration, then the input closes
    // (nothing without an input).
    AMidiInput* input = fMidiInputSingleton;
    fParts->RemoveMidiConsumer(input, &fControllerModeConsumer);
    fParts->RemoveMidiConsumer(input, fMidiRealtimeConsumer);
    fParts->CloseMidiInput(input);
}

void AFirmware::DeleteMidiRealtimeConsumer()
{
    delete fMidiRealtimeConsumer;
    fMidiRealtimeConsumer = nullptr;
}

void AFirmware::DeleteMidiClockMaster()
{
    if (fMidiClockMaster == nullptr)
        return;
    fMidiClockMaster->Enable(false);
    delete fMidiClockMaster;
    fMidiClockMaster = nullptr;
}

void AFirmware::CloseMidiOutput()
{
    if (fMidiOutputSingleton != nullptr)
        fMidiOutputSingleton->Close();
}

void AFirmware::DeleteEngineEventBroadcaster()
{
    if (fEngineEventBroadcaster == nullptr)
        return;
    fEngineEventBroadcaster->UnhookTimer();
    delete fEngineEventBroadcaster;
    fEngineEventBroadcaster = nullptr;
}

void AFirmware::CleanUpLedManager()
{
    if (fLedManagerSingleton != nullptr)
        fLedManagerSingleton->CleanUp();
}

void AFirmware::WriteAndDeleteSystemSettings()
{
    ASystemSettings* settings = Release(fSystemSettingsSingleton);
    if (settings == nullptr)
        return;
    try
    {
        fParts->WriteSystemSettings(*settings);
    }
    catch (...)
    {
        // Deleted all the same.
    }
    delete settings;
}

void AFirmware::ShutDownFileManager()
{
    AHardwareFileManager* manager = Release(fHardwareFileManagerSingleton);
    try
    {
        fParts->ShutDownFileManager(manager); // saves the settings document
    }
    catch (...)
    {
        // Deleted all the same.
    }
    delete manager;
}

void AFirmware::DeleteBeatClock()
{
    delete Release(fBeatClockSingleton);
}

void AFirmware::DeleteSingletons()
{
    // In this order: the image manager, the LED manager, MIDI input and output, the port
    // timer, the undo manager.
    delete Release(fImageManagerSingleton);
    delete Release(fLedManagerSingleton);
    delete Release(fMidiInputSingleton);
    delete Release(fMidiOutputSingleton);
    APortTimer* timer = APortTimer::sFirmwareTimer;
    APortTimer::sFirmwareTimer = nullptr;
    delete timer;
    delete Release(fUndoManagerSingleton);
}
