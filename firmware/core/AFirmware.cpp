#include "firmware/core/AFirmware.h"

#include "firmware/core/ABroadcaster.h"
#include "firmware/core/AEnvelope.h"
#include "firmware/core/AFirmwareShutdownEventAction.h"
#include "firmware/core/AIntMessage.h"
#include "firmware/core/AModeController.h"

#include <juce_events/juce_events.h>

AImageManager* AFirmware::fImageManagerSingleton = nullptr;
ALedManager* AFirmware::fLedManagerSingleton = nullptr;
ABeatClock* AFirmware::fBeatClockSingleton = nullptr;
ASystemSettings* AFirmware::fSystemSettingsSingleton = nullptr;
AMidiInput* AFirmware::fMidiInputSingleton = nullptr;
AMidiOutput* AFirmware::fMidiOutputSingleton = nullptr;
std::atomic<ATransport*> AFirmware::fCurrentTransport{nullptr};

namespace
{
    // The firmware object is made during static initialisation, before main.
    const bool kFirmwareMade = (AFirmware::getInstance(), true);
}

AFirmware* AFirmware::getInstance()
{
    static AFirmware instance;
    return &instance;
}

void AFirmware::deleteInstance()
{
}

AFirmware::AFirmware()
    : fExternalInputEnabled(false), fEventThread(), fEventThreadJoinable(false), fEventThreadRunning(false),
      fEventThreadId(std::thread::id())
{
    (void)kFirmwareMade;
}

AFirmware::~AFirmware()
{
    // A program that ends without the shutdown sequence still stops the event thread before
    // the queue it reads goes away.
    if (fEventThreadRunning.load() && !OnEventThread())
    {
        ExitEventHandlingThread();
        WaitForEventThread();
    }
    fEventQueue.DiscardAll();
}

bool AFirmware::AddEvent(const AFirmwareEvent& event)
{
    return fEventQueue.Post(event);
}

void AFirmware::ExitEventHandlingThread()
{
    AddEvent(AFirmwareEvent(FirmwareEventType::Shutdown, nullptr, 0, nullptr, kNoModifiers));
}

bool AFirmware::OnEventThread() const
{
    return fEventThreadId.load() == std::this_thread::get_id();
}

bool AFirmware::WaitForEventThread()
{
    // On the event thread itself the loop ends after the current event; nothing to wait for.
    if (OnEventThread())
        return false;
    const std::lock_guard<std::mutex> lock(fThreadMutex);
    if (!fEventThreadJoinable)
        return true;
    pthread_join(fEventThread, nullptr);
    fEventThreadJoinable = false;
    return true;
}

void AFirmware::RefreshDisplay()
{
    ABroadcaster::BroadcastMessage(kMsgRefreshDisplay, AEnvelope());
}

void AFirmware::ForceRedraw(bool)
{
    ABroadcaster::BroadcastMessage(kMsgForceRedraw, AEnvelope(new AIntMessage(0)));
}

bool AFirmware::HandleShutdown(bool force)
{
    // The settings node is written here once start-up and settings are in place.
    bool pending = false;
    AModeController* controller = dynamic_cast<AModeController*>(FirstHandler());
    while (controller != nullptr)
    {
        if (!controller->Deactivate(force) || FirstHandler() == controller)
        {
            // Refused, or still deactivating (behind a prompt, say).
            pending = true;
            break;
        }
        controller = dynamic_cast<AModeController*>(FirstHandler());
    }
    if (pending)
        fEventActions.AddAction(new AFirmwareShutdownEventAction);
    return pending;
}

void AFirmware::Shutdown(bool force, int)
{
    if (HandleShutdown(force))
    {
        ForceRedraw(false);
        return;
    }
    ExitEventHandlingThread();
    WaitForEventThread();
    if (juce::JUCEApplicationBase::getInstance() != nullptr)
        juce::JUCEApplicationBase::quit();
}

bool AFirmware::TakeQueuedEvent(AFirmwareEvent& event)
{
    if (fEventQueue.IsEmpty())
        return false;
    event = fEventQueue.Take();
    return true;
}
