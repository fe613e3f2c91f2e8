// The firmware object's event thread, dispatch and realtime path. Kept apart from
// AFirmware.cpp because dispatch reaches the engine, the effect buses and the panel: code that
// only posts events or uses the screen stack links without them.

#include "firmware/core/firmware/AFirmware.h"

#include "base/util/Utility.h"
#include "engine/core/facade/Core.h"
#include "base/messages/ABroadcaster.h"
#include "base/messages/AEnvelope.h"
#include "base/errors/ATandorException.h"
#include "firmware/modes/effects/AEffectsModeController.h"
#include "firmware/leds/UtilityLeds.h"
#include "firmware/lcd/screens/AModalDialog.h"

#include <exception>
#include <iostream>
#include <memory>
#include <new>

namespace
{
    // The external-input track key.
    constexpr intptr_t kThruTrack = 10;

    // The user asked to quit: messages on top of the stack close as their OK closes them; a
    // dialog that asks something stays for its answer.
    void CloseMessagesForQuit(AFirmware& firmware)
    {
        for (;;)
        {
            AModalDialog* dialog = nullptr;
            {
                AScreenManager::ScopedLock lock(firmware);
                dialog = dynamic_cast<AModalDialog*>(firmware.FirstHandler());
            }
            if (dialog == nullptr || !dialog->CloseForQuit())
                return;
        }
    }

    // Runs f, printing what the event loop prints for an exception it catches.
    template <class F>
    void Guarded(F f)
    {
        try
        {
            f();
        }
        catch (const std::bad_alloc&)
        {
        }
        catch (const ATandorException& e)
        {
            std::cout << "Firmware::HandleNextEvent caught exception: " << std::endl << "\t" << e.what() << std::endl;
        }
        catch (const std::exception& e)
        {
            std::cout << "Firmware::HandleNextEvent: std::exception caught: " << e.what() << std::endl;
        }
        catch (...)
        {
            std::cout << "Firmware::HandleNextEvent: unknown exception." << std::endl;
        }
    }
}

void* AFirmware::EventThreadEntry(void*)
{
    AFirmware* firmware = getInstance();
    firmware->fEventThreadId.store(std::this_thread::get_id());
    firmware->EventProcessingLoop();
    firmware->fEventThreadId.store(std::thread::id());
    firmware->fQuitting.store(false);
    firmware->fEventThreadRunning.store(false);
    return nullptr;
}

bool AFirmware::StartEventThread()
{
    const std::lock_guard<std::mutex> lock(fThreadMutex);
    if (fEventThreadRunning.load())
        return false;
    if (fEventThreadJoinable)
    {
        // An earlier run that ended but was never waited for.
        pthread_join(fEventThread, nullptr);
        fEventThreadJoinable = false;
    }
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_JOINABLE);
    fEventThreadRunning.store(true);
    const int result = pthread_create(&fEventThread, &attributes, &AFirmware::EventThreadEntry, nullptr);
    pthread_attr_destroy(&attributes);
    if (result != 0)
    {
        fEventThreadRunning.store(false);
        return false;
    }
    fEventThreadJoinable = true;
    return true;
}

void AFirmware::EventProcessingLoop()
{
    bool goOn = true;
    while (goOn)
    {
        // Nothing may leave the thread: whatever escapes one round is reported like a
        // handler's exception and the loop goes on.
        try
        {
            goOn = HandleNextEvent();
        }
        catch (...)
        {
            Guarded([] { throw; });
        }
    }
}

bool AFirmware::HandleNextEvent()
{
    const AFirmwareEvent event = fEventQueue.Take();
    if (event.Type() == FirmwareEventType::Shutdown)
    {
        // Nothing behind it will be dispatched: free what it left.
        fEventQueue.DiscardAll();
        return false;
    }
    if (fQuitting.load())
    {
        // The modes are gone and the thread is about to end: nothing more happens.
        AFirmwareEvent::DeallocateData(event);
        return true;
    }
    // A handler that throws ends this event's dispatch; its payload is not freed here, since
    // the handler may have taken it.
    Guarded([&] { DistributeEvent(event); });
    Guarded([&] { ResumeShutdownAfterDialog(); });
    if (fEventQueue.IsEmpty())
        Guarded([&] { RefreshDisplay(); });
    return true;
}

void AFirmware::RunOnEventThread(AFirmwareEvent::Call call)
{
    if (!call)
        return;
    if (!fEventThreadRunning.load() || OnEventThread())
    {
        call();
        return;
    }
    AddEvent(AFirmwareEvent(EventThreadCall, new AFirmwareEvent::Call(std::move(call)), 0, nullptr, kNoModifiers));
}

bool AFirmware::DistributeEvent(const AFirmwareEvent& event)
{
    if (event.Type() == EventThreadCall)
    {
        const std::unique_ptr<AFirmwareEvent::Call> call(static_cast<AFirmwareEvent::Call*>(event.Data()));
        if (call && *call)
            (*call)();
        return true;
    }
    if (event.Type() == ForceShutdown)
    {
        // A shutdown asked for on another thread (its time value says whether forced).
        AFirmwareEvent::DeallocateData(event);
        const bool force = event.When() != 0;
        if (!force)
            CloseMessagesForQuit(*this);
        FinishShutdown(force);
        return true;
    }
    bool taken = HandleModeEvents(event);
    if (!taken)
        taken = OfferEvent(event);
    if (!taken)
        taken = fEventActions.HandleEvent(event);
    if (!taken)
        taken = HandleFallbacks(event);
    if (!taken)
        AFirmwareEvent::DeallocateData(event);
    return taken;
}

bool AFirmware::HandleFallbacks(const AFirmwareEvent& event)
{
    switch (event.Type())
    {
        case Track:
            if (event.DataValue() != kThruTrack)
                return false;
            HandleThru();
            return true;
        case RestoreState:
            ABroadcaster::BroadcastMessage(kMsgUnhandledEvent91, AEnvelope());
            return false;
        case MasterVolume:
            if (const float* volume = static_cast<const float*>(event.Data()))
                Core::SetMasterVolume(*volume);
            AFirmwareEvent::DeallocateData(event);
            return true;
        case EffectMode:
            if (event.HasModifier(kAnyModifier))
                return false;
            if (const char* bus = static_cast<const char*>(event.Data()))
                AEffectsModeController::ToggleEffectBus(bus);
            return true;
        default:
            return false;
    }
}

void AFirmware::HandleThru()
{
    const bool enabled = !fExternalInputEnabled.load();
    fExternalInputEnabled.store(enabled);
    Core::EnableExternalInput(enabled);
    Utility::LightTrackButton(10, enabled, -1);
}

void AFirmware::HandleRealtimeEvent(const AFirmwareEvent& event)
{
    // The stack's lock is held while the handlers run, so none of them is deleted meanwhile.
    if (!OfferRealtimeEvent(event))
        AFirmwareEvent::DeallocateData(event);
}
