#include "firmware/lcd/screens/AModalDialog.h"

#include "firmware/lcd/screens/AScreenManager.h"
#include "firmware/core/events/AFirmwareEvent.h"
#include "base/messages/AMessage.h"

AModalDialog::AModalDialog()
{
    SetZOrder(kModalPlane);
}

AModalDialog::~AModalDialog() = default;

bool AModalDialog::Show()
{
    return AScreenManager::Installed()->PushScreen(this, this);
}

void AModalDialog::Remove()
{
    AScreenManager::Installed()->PopScreen(this);
}

bool AModalDialog::HandleEvent(const AFirmwareEvent& event)
{
    // Read before the dialog may end and delete itself below.
    const bool releaseSwallowed = fReleasesSwallowedPayloads;

    if (FirstChanceHandleEvent(event))
        return true;
    if (HandleEventImpl(event))
        return true;

    switch (event.Type())
    {
        case EffectMode:
        case SongDataLoadComplete:
        case KitDataLoadComplete:
        case RestoreState:
            return false;
        default:
            // Swallowed: nobody below sees it, and nobody else would release its payload.
            if (releaseSwallowed)
                AFirmwareEvent::DeallocateData(event);
            return true;
    }
}

bool AModalDialog::HandleRealtimeEvent(const AFirmwareEvent& event)
{
    // The realtime copy's payload belongs to the handler that takes it.
    switch (event.Type())
    {
        case PadPress:
        case PadRelease:
        case PitchBend:
        case Modulation:
        case NoteOn:
        case NoteOff:
        case PitchWheel:
            AFirmwareEvent::DeallocateData(event);
            break;
        case SeekToTick:
            delete static_cast<AMessage*>(event.Data());
            break;
        default:
            break;
    }
    return true;
}

bool AModalDialog::HandleMouseDown(const AFirmwareEvent& event)
{
    // The identifier is a signed 32-bit number: kNoIdentifier is negative on every platform.
    const int32_t identifier = event.IntValue();
    if (identifier < 0)
        return false;
    const AFirmwareEvent button(FunctionButton, AFirmwareEvent::IntData(identifier), 0, nullptr, kNoModifiers);
    HandleEvent(button);
    return true;
}

bool AModalDialog::FirstChanceHandleEvent(const AFirmwareEvent& event)
{
    return event.Type() == ::MouseDown && HandleMouseDown(event);
}
