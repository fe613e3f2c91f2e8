/*
 * Keeps the one installed AFirmwareServices in an atomic pointer and routes the static calls to
 * it. With none installed, each call does nothing, answers false, or frees the event payload.
 */
#include "firmware/core/firmware/AFirmwareServices.h"

#include <atomic>

namespace
{
    // Atomic, so that Install and Uninstall on one thread and posting on another each see a whole
    // pointer.
    std::atomic<AFirmwareServices*> gInstalled{nullptr};
}

AFirmwareServices::~AFirmwareServices() = default;

AFirmwareServices* AFirmwareServices::Installed()
{
    return gInstalled.load();
}

void AFirmwareServices::Install(AFirmwareServices* services)
{
    gInstalled.store(services);
}

void AFirmwareServices::Uninstall(AFirmwareServices* services)
{
    // The swap succeeds only while services is still the one stored, so a later Install survives
    // an Uninstall of an earlier one.
    gInstalled.compare_exchange_strong(services, nullptr);
}

bool AFirmwareServices::Post(const AFirmwareEvent& event)
{
    if (AFirmwareServices* services = gInstalled.load())
        return services->AddEvent(event);
    AFirmwareEvent::DeallocateData(event);
    return false;
}

bool AFirmwareServices::Wait(const std::string& message, int eventType)
{
    AFirmwareServices* services = gInstalled.load();
    return services != nullptr && services->OpenWaitScreen(message, eventType);
}

void AFirmwareServices::Realtime(const AFirmwareEvent& event)
{
    // Without a receiver the payload is freed here, as in Post.
    if (AFirmwareServices* services = gInstalled.load())
        services->HandleRealtimeEvent(event);
    else
        AFirmwareEvent::DeallocateData(event);
}

bool AFirmwareServices::Note(const std::string& note)
{
    AFirmwareServices* services = gInstalled.load();
    return services != nullptr && services->ShowNote(note);
}

void AFirmwareServices::FollowExternalTempo(bool on)
{
    if (AFirmwareServices* services = gInstalled.load())
        services->SlaveToExternalTempo(on);
}

void AFirmwareServices::SendMidiClock(bool on)
{
    if (AFirmwareServices* services = gInstalled.load())
        services->SendClock(on);
}
