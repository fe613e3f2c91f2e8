/*
 * Static entry points forward to whichever AFirmwareServices instance is installed, and each has a
 * set fallback for when none is. The virtual defaults below give that same fallback to an
 * installed subclass that does not override them. Payloads are the caller's concern only until
 * Post or Realtime; with no receiver, those functions free them through DeallocateData.
 */
#include "firmware/core/events/AFirmwareServices.h"

#include <utility>

AFirmwareServices::~AFirmwareServices() = default;

bool AFirmwareServices::Post(const AFirmwareEvent& event)
{
    if (AFirmwareServices* services = Installed())
        return services->AddEvent(event);
    // Freed here because the caller handed over ownership and there is no receiver to take it.
    AFirmwareEvent::DeallocateData(event);
    return false;
}

bool AFirmwareServices::Wait(const std::string& message, int eventType)
{
    AFirmwareServices* services = Installed();
    // Short-circuits, so a missing service answers false without opening anything.
    return services != nullptr && services->OpenWaitScreen(message, eventType);
}

void AFirmwareServices::Realtime(const AFirmwareEvent& event)
{
    if (AFirmwareServices* services = Installed())
        services->HandleRealtimeEvent(event);
    else
        AFirmwareEvent::DeallocateData(event);
}

bool AFirmwareServices::Note(const std::string& note)
{
    AFirmwareServices* services = Installed();
    return services != nullptr && services->ShowNote(note);
}

void AFirmwareServices::FollowExternalTempo(bool on)
{
    if (AFirmwareServices* services = Installed())
        services->SlaveToExternalTempo(on);
}

void AFirmwareServices::SendMidiClock(bool on)
{
    if (AFirmwareServices* services = Installed())
        services->SendClock(on);
}

// Does nothing; Redraw calls it on the installed instance, so a subclass that keeps this default
// gets no repaint.
void AFirmwareServices::ForceRedraw(bool)
{
}

void AFirmwareServices::RefreshDisplay()
{
}

void AFirmwareServices::RunOnEventThread(AFirmwareEvent::Call call)
{
    // An empty std::function is skipped rather than called, since calling it would throw
    // std::bad_function_call.
    if (call)
        call();
}

bool AFirmwareServices::HandleKeyPress(const AFirmwareEvent&)
{
    return false;
}

bool AFirmwareServices::ExternalInputEnabled() const
{
    return false;
}

void AFirmwareServices::HandleThru()
{
}

void AFirmwareServices::SetEffectPresetFile(const std::string&, const AHardwareFile&)
{
}

void AFirmwareServices::Redraw(bool force)
{
    if (AFirmwareServices* services = Installed())
        services->ForceRedraw(force);
}

void AFirmwareServices::Refresh()
{
    if (AFirmwareServices* services = Installed())
        services->RefreshDisplay();
}

void AFirmwareServices::RunInOrder(AFirmwareEvent::Call call)
{
    // The call is moved into the installed service; the else branch reads it only when no move
    // happened.
    if (AFirmwareServices* services = Installed())
        services->RunOnEventThread(std::move(call));
    else if (call)
        call();
}

bool AFirmwareServices::KeyPress(const AFirmwareEvent& event)
{
    AFirmwareServices* services = Installed();
    return services != nullptr && services->HandleKeyPress(event);
}

bool AFirmwareServices::ExternalInput()
{
    const AFirmwareServices* services = Installed();
    return services != nullptr && services->ExternalInputEnabled();
}

void AFirmwareServices::Thru()
{
    if (AFirmwareServices* services = Installed())
        services->HandleThru();
}

void AFirmwareServices::RememberEffectPreset(const std::string& busName, const AHardwareFile& file)
{
    if (AFirmwareServices* services = Installed())
        services->SetEffectPresetFile(busName, file);
}
