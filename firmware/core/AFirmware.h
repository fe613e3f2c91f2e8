#pragma once

#include "firmware/core/AEventActionList.h"
#include "firmware/core/AFirmwareEvent.h"
#include "firmware/core/AFirmwareEventQueue.h"
#include "firmware/lcd/AScreenManager.h"
#include "firmware/midi/APortTimer.h"

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <thread>

class ABeatClock;
class AImageManager;
class ALedManager;
class AMidiInput;
class AMidiOutput;
class ASystemSettings;
class ATransport;

// The device itself: one object for the whole run of the program. It is the screen stack
// (AScreenManager), owns the event queue and the firmware's event thread, and holds the
// subsystem singletons.
//
// Events. Any thread posts with AddEvent; the event thread takes them in arrival order and
// dispatches each (DistributeEvent): mode keys first, then the screen stack's handlers from the
// top down, then the firmware's waiting event actions, then the firmware's own fallbacks; an
// event nobody takes has its payload freed. Time-critical inputs are also offered at once, on
// the sender's thread, through HandleRealtimeEvent.
//
// So far: the event queue, event thread, dispatch and realtime path, the display refresh and
// the shutdown sequence. Start-up, settings and mode switching join this class.
class AFirmware : public AScreenManager
{
public:
    // The one firmware object; never null.
    static AFirmware* getInstance();
    // Does nothing: the object lives until the program exits.
    static void deleteInstance();
    ~AFirmware() override;

    // ---- Singletons (each null before initialisation and after clean-up) ----
    static AImageManager* ImageManagerSingleton() { return fImageManagerSingleton; }
    static ALedManager* LedManagerSingleton() { return fLedManagerSingleton; }
    // The port timer; its holder is APortTimer::sFirmwareTimer.
    static APortTimer* PortTimerSingleton() { return APortTimer::FirmwareTimer(); }
    static AImageManager* fImageManagerSingleton;
    static ALedManager* fLedManagerSingleton;
    static ABeatClock* BeatClockSingleton() { return fBeatClockSingleton; }
    static ASystemSettings* SystemSettingsSingleton() { return fSystemSettingsSingleton; }
    static AMidiInput* MidiInputSingleton() { return fMidiInputSingleton; }
    static AMidiOutput* MidiOutputSingleton() { return fMidiOutputSingleton; }
    static ABeatClock* fBeatClockSingleton;
    static ASystemSettings* fSystemSettingsSingleton;
    static AMidiInput* fMidiInputSingleton;
    static AMidiOutput* fMidiOutputSingleton;

    // The transport of the active pattern or song mode, which the engine calls on the audio
    // thread; null when there is none.
    static void SetCurrentTransport(ATransport* transport) { fCurrentTransport.store(transport); }
    static ATransport* GetCurrentTransport() { return fCurrentTransport.load(); }
    static std::atomic<ATransport*> fCurrentTransport;

    // ---- Event queue and event thread ----
    // Any thread: queues a copy of the event and wakes the event thread; always true. From now
    // on the event's payload belongs to the firmware.
    bool AddEvent(const AFirmwareEvent& event);
    // The caller's thread: offers the event to the screen stack's handlers from the top down
    // (HandleRealtimeEvent) until one takes it. A payload that nobody took is freed by type.
    void HandleRealtimeEvent(const AFirmwareEvent& event);
    // The event thread's body: HandleNextEvent until it answers false.
    void EventProcessingLoop();
    // Waits for, takes and dispatches one event; false for Shutdown, which also frees what is
    // still queued behind it.
    bool HandleNextEvent();
    // Dispatches one event on the event thread; true when something took it.
    bool DistributeEvent(const AFirmwareEvent& event);
    // Mode and effect-bus keys: true when the event was a mode request and has been dealt with.
    // Mode switching is not built yet: no event is taken here.
    bool HandleModeEvents(const AFirmwareEvent& event);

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

    // ---- Services ----
    // Broadcasts kMsgRefreshDisplay: the LCD repaints what has changed.
    void RefreshDisplay();
    // Broadcasts kMsgForceRedraw with an AIntMessage holding 0; the flag is not carried.
    void ForceRedraw(bool force = false);
    // The thru toggle of the external-input track key: audio input passed to the output.
    void HandleThru();
    bool ExternalInputEnabled() const { return fExternalInputEnabled.load(); }

    // Asks the device to shut down: deactivates the modes from the top; when one is still
    // deactivating (a prompt is up) waits for its ModeDeactivate and tries again; otherwise ends
    // the event thread and asks the application to quit. The integer is not used.
    void Shutdown(bool force, int);

private:
    AFirmware();
    AFirmware(const AFirmware&) = delete;
    AFirmware& operator=(const AFirmware&) = delete;

    static void* EventThreadEntry(void*);
    // The firmware's fallbacks for an event nobody else took; true when one took it.
    bool HandleFallbacks(const AFirmwareEvent& event);
    // Deactivates the modes from the top; true when one is still deactivating.
    bool HandleShutdown(bool force);

    std::atomic<bool> fExternalInputEnabled;
    AFirmwareEventQueue fEventQueue;
    AEventActionList fEventActions;

    std::mutex fThreadMutex; // guards starting and joining the thread
    pthread_t fEventThread;
    bool fEventThreadJoinable; // guarded by fThreadMutex
    std::atomic<bool> fEventThreadRunning;
    std::atomic<std::thread::id> fEventThreadId;
};
