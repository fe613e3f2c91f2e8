#pragma once

#include "firmware/core/events/AEventActionList.h"
#include "firmware/core/events/AFirmwareEvent.h"
#include "firmware/core/events/AFirmwareEventQueue.h"
#include "firmware/core/events/AFirmwareServices.h"
#include "firmware/core/events/EffectBusNames.h"
#include "firmware/core/framework/AModeController.h"
#include "firmware/core/framework/AModeSwitching.h"
#include "firmware/lcd/screens/AScreenManager.h"
#include "firmware/midi/AControllerModeMidiConsumer.h"
#include "firmware/midi/APortTimer.h"
#include "firmware/midi/ATransport.h"
#include "base/files/AHardwareFile.h"

#include <pthread.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ABeatClock;
class ADisplay;
class AEffectsModeController;
class AFirmwareParts;
class AHardwareFileManager;
class AImageManager;
class ALedManager;
class AMidiClockMaster;
class AMidiInput;
class AMidiOutput;
class AMidiRealtimeConsumer;
class ASystemSettings;
class ATransport;
class AUndoManager;
class AVozozuzuEventBroadcaster;
class TiXmlElement;
class TiXmlNode;

namespace juce
{
class Image;
}

// The device itself: one object for the whole run of the program. It is the screen stack
// (AScreenManager), owns the event queue and the firmware's event thread, holds the subsystem
// singletons and the LCD drawing surface, and keeps a small settings node ("AFirmware": the last
// main mode and each effect bus's preset and on/off state).
//
// Life cycle, driven by the application on the GUI thread: Initialize (singletons, engine,
// settings, event thread), StartInitialMode (the saved main mode), Shutdown when the user
// quits (every mode leaves, with its save prompts, then the event thread ends and the
// application is asked to quit), CleanUp at exit.
//
// Events. Any thread posts with AddEvent; the event thread takes them in arrival order and
// dispatches each (DistributeEvent): mode keys first, then the screen stack's handlers from the
// top down, then the firmware's waiting event actions, then the firmware's own fallbacks; an
// event nobody takes has its payload freed. Time-critical inputs are also offered at once, on
// the sender's thread, through HandleRealtimeEvent. All mode logic runs on the event thread:
// a shutdown asked for on another thread while the event thread runs is carried out there.
class AFirmware : public AScreenManager, public AFirmwareServices, public AModeSwitching
{
public:
    static constexpr const char* kPersistentSettingsNode = "AFirmware";
    static constexpr const char* kDelayBusName = EffectBusNames::kDelay;
    static constexpr const char* kReverbBusName = EffectBusNames::kReverb;
    static constexpr const char* kFreakBusName = EffectBusNames::kFreak;
    static constexpr const char* kCompEqBusName = EffectBusNames::kCompEq;
    static constexpr const char* kDefaultFreakEffectName = "Phaser";

    // The index BusName reads.
    enum Buses : int32_t
    {
        kFreakBus = 0,
        kDelayBus = 1,
        kReverbBus = 2,
        kCompEqBus = 3
    };

    // The one firmware object; never null.
    static AFirmware* getInstance();
    // Does nothing: the object lives until the program exits.
    static void deleteInstance();
    ~AFirmware() override;

    // ---- Life cycle ----
    // Builds the singletons in order, the engine and the event thread, reads the settings;
    // true when initialised. Once initialised, a further call does nothing. On failure the
    // engine is released, no event thread runs, the reason is added to the initialisation
    // errors and shown on the LCD, and the answer is false; what was made stays until the
    // next call, which starts over.
    bool Initialize();
    // Gives the engine its placeholder song (stopped) and posts the saved main mode's key.
    // Nothing after a failed start-up.
    void StartInitialMode();
    // Pattern mode first, and the default effect for the freak bus.
    void UseDefaultSettings();
    // The settings node; both answer true.
    bool ReadPersistentSettings(TiXmlNode& node);
    bool WritePersistentSettings(TiXmlElement& node);
    // Asks the device to shut down: the modes leave from the top; while one is still leaving
    // (behind a prompt) or a dialog waits for an answer, the device stays up and the shutdown
    // resumes afterwards; then the event thread ends and the application is asked to quit.
    // The integer is not used.
    void Shutdown(bool force, int);
    // A mode that was leaving for the shutdown stays after all (its exit prompt was
    // cancelled): the shutdown is called off. Nothing when no shutdown is pending.
    void CancelShutdown() override;
    // Releases the singletons and the engine; never throws. Ends the event thread first when
    // it still runs. Nothing when not initialised.
    void CleanUp();
    std::vector<std::string> GetInitializationErrors() const;
    bool IsInitialized() const { return fInitialized.load(); }
    // Stand-ins for the singletons, the engine and the settings document; null restores the
    // program's own. Not owned; set before Initialize.
    void UseParts(AFirmwareParts* parts);

    // ---- Singletons (each null before initialisation and after clean-up) ----
    // Each answers the one installed for the floors below (AInstalled): the one the firmware
    // made and holds, or a stand-in a test installed in its place.
    static AHardwareFileManager* HardwareFileManagerSingleton();
    static ASystemSettings* SystemSettingsSingleton();
    static ABeatClock* BeatClockSingleton();
    static AImageManager* ImageManagerSingleton();
    static ALedManager* LedManagerSingleton();
    static AMidiInput* MidiInputSingleton();
    static AMidiOutput* MidiOutputSingleton();
    // The port timer; its holder is APortTimer::sFirmwareTimer.
    static APortTimer* PortTimerSingleton() { return APortTimer::FirmwareTimer(); }
    static AUndoManager* UndoManagerSingleton();
    static AHardwareFileManager* fHardwareFileManagerSingleton;
    static ASystemSettings* fSystemSettingsSingleton;
    static ABeatClock* fBeatClockSingleton;
    static AImageManager* fImageManagerSingleton;
    static ALedManager* fLedManagerSingleton;
    static AMidiInput* fMidiInputSingleton;
    static AMidiOutput* fMidiOutputSingleton;
    static AUndoManager* fUndoManagerSingleton;

    // The transport of the pattern or song that plays; read on the audio thread.
    static void SetCurrentTransport(ATransport* transport) { ATransport::SetCurrent(transport); }
    static ATransport* GetCurrentTransport() { return ATransport::Current(); }

    // ---- Event queue and event thread ----
    // Any thread: queues a copy of the event and wakes the event thread; always true. From now
    // on the event's payload belongs to the firmware.
    bool AddEvent(const AFirmwareEvent& event) override;
    // AWaitScreen::Wait: the firmware's own wait screen for the event type.
    bool OpenWaitScreen(const std::string& message, int eventType) override;
    // The caller's thread: offers the event to the screen stack's handlers from the top down
    // (HandleRealtimeEvent) until one takes it. A payload that nobody took is freed by type.
    void HandleRealtimeEvent(const AFirmwareEvent& event) override;
    // The store's notes: a confirmation with only OK.
    bool ShowNote(const std::string& note) override;
    // The event thread's body: HandleNextEvent until it answers false.
    void EventProcessingLoop();
    // Waits for, takes and dispatches one event; false for Shutdown, which also frees what is
    // still queued behind it.
    bool HandleNextEvent();
    // Dispatches one event on the event thread; true when something took it.
    bool DistributeEvent(const AFirmwareEvent& event);
    // Runs the call on the event thread, in order with the events posted before and after it:
    // queued while the event thread runs (and this is another thread), otherwise run at once.
    // Work that changes the LCD's widgets from another thread goes this way. A call still
    // queued when the thread ends is dropped.
    void RunOnEventThread(AFirmwareEvent::Call call) override;

    // Starts the joinable event thread; false when it runs already or cannot start.
    bool StartEventThread();
    // Posts Shutdown, which ends the event thread after the events queued before it.
    void ExitEventHandlingThread();
    // Waits for the event thread to end (not on the event thread itself); true when it has.
    bool WaitForEventThread();
    bool EventThreadRunning() const { return fEventThreadRunning.load(); }
    bool OnEventThread() const;
    // Events waiting in the queue.
    size_t PendingEventCount() const { return fEventQueue.Size(); }
    // Takes the oldest queued event without dispatching it (for a caller that reads the queue
    // while no event thread runs); false when none is queued. The caller owns its payload.
    bool TakeQueuedEvent(AFirmwareEvent& event);

    // The firmware's own waiting event actions (run in dispatch after the screen stack).
    AEventActionList& EventActions() { return fEventActions; }

    // ---- Modes ----
    // Mode and effect-bus keys: true when the event was a mode request and has been dealt
    // with (a refused one included). While a dialog waits for an answer no mode key is taken.
    bool HandleModeEvents(const AFirmwareEvent& event);
    // Opens a mode: as the first mode, as a child of the topmost mode, or as the new main mode
    // behind "Changing Mode...". False when refused outright; true once a controller has been
    // offered. Throws AAllocationException when no controller exists for the request.
    bool SetMode(AModeController::MajorMode mode, bool asChild) override;
    // An effect-bus key with edit held: the bus's effects mode as a child of the top mode.
    bool HandleEffectModeEvent(const AFirmwareEvent& event, bool asChild);
    // The effects mode of the bus, started from the bus's preset file; the caller owns it.
    AEffectsModeController* CreateEffectModeController(AModeController::MajorMode mode, std::string busName);
    // The topmost mode controller on the stack (dialogs are skipped), or null.
    AModeController* TopmostModeController() const override;
    // The kind of the topmost mode controller, or NoMode.
    AModeController::MajorMode Mode() const override;
    // Whether a mode controller of that kind is up.
    bool ModeIsActive(AModeController::MajorMode mode) const override;
    // Whether the top entry is a mode that is editing (a dialog on top: false).
    bool Editing() const override;
    // The same question for the topmost mode, dialogs skipped.
    bool TopmostControllerEditing() const override;
    // Whether a dialog (a handler that is not a mode) is the top entry.
    bool DialogOnTop() const;

    // ---- Effect buses ----
    static std::string BusName(Buses bus);
    // The preset file last chosen for the bus (an empty entry is made for a new bus).
    AHardwareFile& GetEffectPresetFile(const std::string& busName);
    void SetEffectPresetFile(const std::string& busName, const AHardwareFile& file) override;

    // ---- Display ----
    // Frames. The widgets change on the event thread (its handlers run without the screen
    // stack's lock), so the frame is drawn there too, after the events, and the LCD component
    // only copies the last finished frame: no thread paints a widget while it changes, and a
    // paint waits at most for one frame being drawn.
    //
    // Draws the frame when called on the event thread (or while none runs), else has the
    // event thread draw one; then broadcasts kMsgRefreshDisplay: the LCD repaints.
    void RefreshDisplay() override;
    // Broadcasts kMsgForceRedraw with an AIntMessage holding 0; the flag is not carried. From
    // another thread while the event thread runs, it also has a new frame drawn there.
    void ForceRedraw(bool force = false) override;
    // The LCD component's paint, in this order: LockFrameBuffer (the display's image, or null
    // without a display; the frame-buffer lock is held only when an image is returned), then
    // UpdateFrameBuffer (draws the frame only while no event thread runs, or on it), then
    // UnlockFrameBuffer when an image was returned.
    juce::Image* LockFrameBuffer();
    void UpdateFrameBuffer();
    void UnlockFrameBuffer();
    ADisplay* Display() const { return fDisplay; }

    // ---- Services ----
    // The thru toggle of the external-input track key: audio input passed to the output.
    void HandleThru() override;
    bool ExternalInputEnabled() const override { return fExternalInputEnabled.load(); }
    // Following an external MIDI clock, and sending MIDI clock; the system settings switch them.
    void SlaveToExternalTempo(bool on) override;
    void SendClock(bool on) override;
    // The external-clock follower (null before start-up) and the controller-mode mapping, as
    // registered with MIDI input.
    AMidiRealtimeConsumer* MidiRealtimeConsumer() const { return fMidiRealtimeConsumer; }
    AControllerModeMidiConsumer& ControllerModeConsumer() { return fControllerModeConsumer; }
    // The firmware's computer keys on a KeyPress event: tab and shift-tab move the cursor, the
    // up and down arrows step the data; false for any other key (nothing posted).
    bool HandleKeyPress(const AFirmwareEvent& event) override;
    void DoCursorStepLeft();
    void DoCursorStepRight();
    void DoDataStepUp(FirmwareEventModifiers modifiers);
    void DoDataStepDown(FirmwareEventModifiers modifiers);

private:
    AFirmware();
    AFirmware(const AFirmware&) = delete;
    AFirmware& operator=(const AFirmware&) = delete;

    static void* EventThreadEntry(void*);
    // Draws the top screen (or the top mode) into the display: frame buffer, then stack lock.
    void DrawFrame();
    // Whether the calling thread may draw a frame: the event thread, or any while none runs.
    bool MayDrawFrame() const;
    // The firmware's fallbacks for an event nobody else took; true when one took it.
    bool HandleFallbacks(const AFirmwareEvent& event);

    // Start-up steps, in the order Initialize runs them.
    void CreateDisplay();
    void CreateImageManager();
    void CreateFileManager();
    void CreateSystemSettings();
    void InitializeFileManager();
    void ReadSystemSettings();
    void BroadcastMasterVolume();
    void CreateBeatClock();
    void CreatePortTimer();
    void CreateLedManager();
    void CreateMidiInput();
    void CreateMidiOutput();
    void CreateUndoManager();
    void CreateEngineEventBroadcaster();
    void StartEngine();
    void CreateMidiClockMaster();
    void CreateMidiRealtimeConsumer();
    void RegisterMidiConsumers();
    void ReadFirmwareSettings();
    void ApplySystemSettings();
    void StartEventThreadOrThrow();
    // A failed start-up: says why on the LCD and among the initialisation errors.
    void ReportInitializationFailure(const std::string& reason);

    // Clean-up steps, in the order CleanUp runs them.
    void ReleaseEverything();
    void StopEventThread();
    void EmptyScreenStack();
    void DeleteDisplay();
    void ReleaseMidiInput();
    void DeleteMidiRealtimeConsumer();
    void DeleteMidiClockMaster();
    void CloseMidiOutput();
    void DeleteEngineEventBroadcaster();
    void CleanUpLedManager();
    void WriteAndDeleteSystemSettings();
    void ShutDownFileManager();
    void DeleteBeatClock();
    void DeleteSingletons();

    // Pieces of the settings node that depend on the effect presets.
    void SelectDefaultFreakEffect();
    void LoadEffectPreset(const std::string& busName, const AHardwareFile& file);
    // The placeholder song file of the engine.
    std::string DefaultSongPath() const;
    // The table name of the main mode: the eldest ancestor of the topmost mode, else "Kit".
    std::string LastModeName() const;

    // Shutdown steps.
    void FinishShutdown(bool force);
    // Writes the settings node once, then has the modes leave; true while something is
    // pending (a mode leaving behind its prompt, or a dialog waiting for its answer).
    bool HandleShutdown(bool force);
    // After a dispatched event: resumes a shutdown that waited for a dialog to be answered.
    void ResumeShutdownAfterDialog();
    void RequestQuit();
    friend class AFirmwareShutdownEventAction;
    void ShutdownActionRan() { fShutdownActionWaiting.store(false); }
    // True (once per call of CancelShutdown) for the shutdown action a cancel left waiting.
    bool TakeCancelledShutdownAction();

    // Mode switching steps.
    AModeController* CreateModeController(AModeController::MajorMode mode, bool asChild, AModeController* topmost,
                                          bool& alwaysChild);
    bool SaveScreenOnTop() const;

    std::atomic<bool> fExternalInputEnabled;
    AFirmwareEventQueue fEventQueue;
    AEventActionList fEventActions;

    std::recursive_mutex fFrameBufferLock;
    mutable std::mutex fErrorsLock;
    std::vector<std::string> fInitializationErrors; // guarded by fErrorsLock
    ADisplay* fDisplay;
    std::map<std::string, AHardwareFile> fEffectPresetFiles;
    std::atomic<bool> fInitialized;
    std::atomic<bool> fInitializing;
    FirmwareEventType fLastModeEvent;
    AVozozuzuEventBroadcaster* fEngineEventBroadcaster;
    std::atomic<bool> fSettingsWritten;
    AMidiRealtimeConsumer* fMidiRealtimeConsumer;
    AControllerModeMidiConsumer fControllerModeConsumer;
    AMidiClockMaster* fMidiClockMaster;
    AFirmwareParts* fParts;

    // Shutdown state: a shutdown action waits for a ModeDeactivate; a shutdown waits for the
    // dialog on top to go; the modes are gone and the application is quitting.
    std::atomic<bool> fShutdownActionWaiting;
    std::atomic<int> fCancelledShutdownActions{0};
    std::atomic<bool> fShutdownWaitsForDialog;
    std::atomic<bool> fQuitting;

    std::mutex fThreadMutex; // guards starting and joining the thread
    pthread_t fEventThread;
    bool fEventThreadJoinable; // guarded by fThreadMutex
    std::atomic<bool> fEventThreadRunning;
    std::atomic<std::thread::id> fEventThreadId;
};
