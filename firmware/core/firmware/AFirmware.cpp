/*
 * Holds the program's one firmware object, which is made before main. Its constructor installs the
 * engine host and registers the object as firmware services, screen manager and mode switcher, and
 * its destructor undoes all four. Events enter a queue through AddEvent and leave it through
 * TakeQueuedEvent, and an event thread reads that queue. While that thread runs, only the thread
 * itself draws, and any other thread posts a Redraw event instead. Queries about the screen stack
 * hold the object's ScopedLock while they read it. Keys, MIDI clock switches and effect-bus
 * presets are handled here too.
 */
#include "firmware/core/firmware/AFirmware.h"

#include "base/messages/ABroadcaster.h"
#include "base/messages/AEnvelope.h"
#include "firmware/core/firmware/AFirmwareEngineHost.h"
#include "firmware/core/firmware/AFirmwareModeTable.h"
#include "firmware/core/firmware/AFirmwareParts.h"
#include "base/messages/AIntMessage.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/lcd/screens/AScreen.h"
#include "firmware/lcd/screens/AWaitScreen.h"
#include "firmware/midi/AMidiClockMaster.h"
#include "firmware/midi/AMidiRealtimeConsumer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    // The firmware object is made during static initialisation, before main.
    const bool kFirmwareMade = (AFirmware::getInstance(), true);

    // The program's own parts.
    AFirmwareParts& ProgramParts()
    {
        // Made on first use. UseParts(nullptr) falls back to it, so fParts is never null.
        static AFirmwareParts parts;
        return parts;
    }

    // The note's answer is ignored.
    void NoteAnswered(bool, void*, void*)
    {
    }

    AFirmwareEvent PlainEvent(FirmwareEventType type, const void* data = nullptr,
                              FirmwareEventModifiers modifiers = kNoModifiers)
    {
        // Every plain event has 0 and null as its third and fourth arguments.
        return AFirmwareEvent(type, data, 0, nullptr, modifiers);
    }
}

AFirmware* AFirmware::getInstance()
{
    // A function-local static, so the destructor runs at program exit. deleteInstance therefore
    // has nothing to do.
    static AFirmware instance;
    return &instance;
}

void AFirmware::deleteInstance()
{
}

AFirmware::AFirmware()
    : fExternalInputEnabled(false), fDisplay(nullptr), fInitialized(false), fInitializing(false),
      fLastModeEvent(PatternMode), fEngineEventBroadcaster(nullptr), fSettingsWritten(false),
      fMidiRealtimeConsumer(nullptr), fMidiClockMaster(nullptr), fParts(&ProgramParts()),
      fShutdownActionWaiting(false), fShutdownWaitsForDialog(false), fQuitting(false), fEventThread(),
      fEventThreadJoinable(false), fEventThreadRunning(false), fEventThreadId(std::thread::id())
{
    (void)kFirmwareMade;
    // These installs run inside the static initialisation of kFirmwareMade, so they are in place
    // before main.
    AEngineHost::Install(&AFirmwareEngineHost::Instance());
    AFirmwareServices::Install(this);
    AScreenManager::Install(this);
    AModeSwitching::Install(this);
    AFirmwareModeTable::Fill();
}

AFirmware::~AFirmware()
{
    // A program that ends without its clean-up still stops the event thread before the queue
    // it reads goes away, and releases what it made.
    if (fInitialized.load())
        CleanUp();
    StopEventThread();
    fEventQueue.DiscardAll();
    // Undoes the four installs made in the constructor.
    AEngineHost::Uninstall(&AFirmwareEngineHost::Instance());
    AFirmwareServices::Uninstall(this);
    AScreenManager::Uninstall(this);
    AModeSwitching::Uninstall(this);
}

void AFirmware::UseParts(AFirmwareParts* parts)
{
    // Null restores the program's own parts.
    fParts = parts != nullptr ? parts : &ProgramParts();
}

std::vector<std::string> AFirmware::GetInitializationErrors() const
{
    // Returns a copy taken under the lock, so the caller may read it while errors are still being
    // added.
    const std::lock_guard<std::mutex> lock(fErrorsLock);
    return fInitializationErrors;
}

bool AFirmware::AddEvent(const AFirmwareEvent& event)
{
    return fEventQueue.Post(event);
}

bool AFirmware::OpenWaitScreen(const std::string& message, int eventType)
{
    return AWaitScreen::Wait(message, eventType);
}

bool AFirmware::ShowNote(const std::string& note)
{
    return AConfirmationScreen::Confirm(note, "", "OK", &NoteAnswered, nullptr, nullptr);
}

void AFirmware::ExitEventHandlingThread()
{
    // Only posts a Shutdown event and does not wait. WaitForEventThread is what joins the thread.
    AddEvent(PlainEvent(FirmwareEventType::Shutdown));
}

bool AFirmware::OnEventThread() const
{
    // A default thread id never equals a running thread's id, so this is false while no event
    // thread has an id set.
    return fEventThreadId.load() == std::this_thread::get_id();
}

bool AFirmware::WaitForEventThread()
{
    // On the event thread itself the loop ends after the current event; nothing to wait for.
    if (OnEventThread())
        return false;
    // The mutex and the joinable flag make sure one caller at most joins the thread. Every later
    // caller gets true without joining.
    const std::lock_guard<std::mutex> lock(fThreadMutex);
    if (!fEventThreadJoinable)
        return true;
    pthread_join(fEventThread, nullptr);
    fEventThreadJoinable = false;
    return true;
}

// ---- Display ----

bool AFirmware::MayDrawFrame() const
{
    // True before the event thread runs, or on the event thread itself.
    return !EventThreadRunning() || OnEventThread();
}

void AFirmware::RefreshDisplay()
{
    if (MayDrawFrame())
        DrawFrame();
    else
        AddEvent(PlainEvent(FirmwareEventType::Redraw)); // drawn after it, when the queue is empty
    // The broadcast is sent whether the frame was drawn now or queued.
    ABroadcaster::BroadcastMessage(kMsgRefreshDisplay, AEnvelope());
}

// The flag is ignored. On a thread that may draw, this method draws nothing and only broadcasts.
void AFirmware::ForceRedraw(bool)
{
    if (!MayDrawFrame())
        AddEvent(PlainEvent(FirmwareEventType::Redraw));
    ABroadcaster::BroadcastMessage(kMsgForceRedraw, AEnvelope(new AIntMessage(0)));
}

juce::Image* AFirmware::LockFrameBuffer()
{
    std::unique_lock<std::recursive_mutex> lock(fFrameBufferLock);
    // Returns null with the lock already released. Only a non-null result must be paired with
    // UnlockFrameBuffer.
    if (fDisplay == nullptr || !fDisplay->Buffer().isValid())
        return nullptr;
    lock.release(); // held until UnlockFrameBuffer
    return &fDisplay->Buffer();
}

void AFirmware::UnlockFrameBuffer()
{
    // Must run on the thread that locked the buffer, as std::recursive_mutex requires. Because the
    // mutex is recursive, that thread may also call DrawFrame while it holds the lock.
    fFrameBufferLock.unlock();
}

void AFirmware::UpdateFrameBuffer()
{
    // While the event thread runs, the paint takes the frame it finished.
    if (MayDrawFrame())
        DrawFrame();
}

void AFirmware::DrawFrame()
{
    // On the GUI thread (no event thread yet) this runs under the message-manager lock; then
    // come the frame-buffer lock and the screen stack's lock, in this order.
    const std::lock_guard<std::recursive_mutex> frameLock(fFrameBufferLock);
    ScopedLock stackLock(*this);
    if (fDisplay == nullptr)
        return;
    // The top screen draws itself if there is one. Otherwise the first handler updates the display
    // only when it is a mode controller.
    if (AScreen* screen = TopScreen())
        screen->Display(*fDisplay);
    else if (AModeController* controller = dynamic_cast<AModeController*>(FirstHandler()))
        controller->Update(*fDisplay);
}

// ---- Modes on the stack ----

AModeController* AFirmware::TopmostModeController() const
{
    return static_cast<AModeController*>(FirstHandlerOfType<AModeController>());
}

AModeController::MajorMode AFirmware::Mode() const
{
    ScopedLock lock(*this);
    const AModeController* controller = TopmostModeController();
    // NoMode when no mode controller is on the stack.
    return controller != nullptr ? controller->GetModeType() : AModeController::NoMode;
}

bool AFirmware::ModeIsActive(AModeController::MajorMode mode) const
{
    // Takes no stack lock and asks AModeController directly.
    return AModeController::ActiveControllerWithMode(mode);
}

bool AFirmware::Editing() const
{
    ScopedLock lock(*this);
    // Looks at the first handler only, so this is false whenever a dialog sits above the
    // controller. TopmostControllerEditing looks past the dialog instead.
    const AModeController* controller = dynamic_cast<AModeController*>(FirstHandler());
    return controller != nullptr && controller->Editing();
}

bool AFirmware::TopmostControllerEditing() const
{
    ScopedLock lock(*this);
    const AModeController* controller = TopmostModeController();
    return controller != nullptr && controller->Editing();
}

bool AFirmware::DialogOnTop() const
{
    ScopedLock lock(*this);
    AFirmwareEventHandler* handler = FirstHandler();
    // False for an empty stack.
    return handler != nullptr && dynamic_cast<AModeController*>(handler) == nullptr;
}

// ---- Effect buses ----

std::string AFirmware::BusName(Buses bus)
{
    static const std::string sBusNames[] = {kFreakBusName, kDelayBusName, kReverbBusName, kCompEqBusName};
    // Indexed without a range check, so bus must be one of the four. The array order must match
    // the Buses values.
    return sBusNames[bus];
}

AHardwareFile& AFirmware::GetEffectPresetFile(const std::string& busName)
{
    return fEffectPresetFiles[busName];
}

void AFirmware::SetEffectPresetFile(const std::string& busName, const AHardwareFile& file)
{
    fEffectPresetFiles[busName] = file;
}

// ---- Keys ----

bool AFirmware::HandleKeyPress(const AFirmwareEvent& event)
{
    if (event.Type() != FirmwareEventType::KeyPress)
        return false;
    const int key = event.IntValue();
    // Tab moves the cursor right and Shift+Tab moves it left. True means the key was used, and
    // other keys return false so something else can take them.
    if (key == juce::KeyPress::tabKey)
    {
        if (event.HasModifier(kShiftKeyPressed))
            DoCursorStepLeft();
        else
            DoCursorStepRight();
        return true;
    }
    if (key == juce::KeyPress::upKey)
    {
        // The key's modifiers go with the step, so held panel buttons can change how it acts.
        DoDataStepUp(event.Modifiers());
        return true;
    }
    if (key == juce::KeyPress::downKey)
    {
        DoDataStepDown(event.Modifiers());
        return true;
    }
    return false;
}

void AFirmware::DoCursorStepLeft()
{
    AddEvent(PlainEvent(CursorStep, AFirmwareEvent::IntData(-1)));
}

void AFirmware::DoCursorStepRight()
{
    AddEvent(PlainEvent(CursorStep, AFirmwareEvent::IntData(1)));
}

void AFirmware::DoDataStepUp(FirmwareEventModifiers modifiers)
{
    AddEvent(PlainEvent(DataStep, new DataInfo(0.0f, 1.0f), modifiers));
}

void AFirmware::DoDataStepDown(FirmwareEventModifiers modifiers)
{
    // Up and down differ only in the sign of DataInfo's second value.
    AddEvent(PlainEvent(DataStep, new DataInfo(0.0f, -1.0f), modifiers));
}

// ---- MIDI clock switches ----

void AFirmware::SlaveToExternalTempo(bool on)
{
    // Does nothing until a realtime consumer is set, and SendClock likewise waits for a clock
    // master.
    if (fMidiRealtimeConsumer != nullptr)
        fMidiRealtimeConsumer->Enable(on);
}

void AFirmware::SendClock(bool on)
{
    if (fMidiClockMaster != nullptr)
        fMidiClockMaster->Enable(on);
}

bool AFirmware::TakeQueuedEvent(AFirmwareEvent& event)
{
    // An empty queue returns false and leaves event unchanged.
    if (fEventQueue.IsEmpty())
        return false;
    event = fEventQueue.Take();
    return true;
}
