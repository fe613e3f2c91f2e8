// How every mode reacts to the shared controls: cursor dial and steps, data wheel and steps,
// LCD clicks, computer keys, held computer keys and the data-step scaler.

#include "firmware/core/framework/AModeController.h"

#include "engine/core/facade/Core.h"
#include "firmware/core/events/AHostKeyboard.h"
#include "firmware/lcd/widgets/AScreenWidget.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/core/events/AFirmwareServices.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <cmath>

// Turns the shared controls into property selections, property changes and posted firmware events.
// Cursor input picks a slot through SelectPagePropertyAtIndex, while data input passes through the
// overridable ScaleDataStepEventInfo and then SetSelectedProperty. LCD clicks and computer keys
// become FunctionButton or transport events. Held computer keys are polled through HostKeyboard
// and compared with fKeyState, the bits held at the previous call, so only a change sends a hold,
// roll or pad event. Each pad event goes out twice, realtime and queued, and each copy has its own
// PadInfo.
const char AModeController::kChromaticKeyMap[] = "awsedftgyhujk";
// The map holds thirteen keys, one for each pad bit 0 to 12, so kEndMap points at the string's
// terminating null.
const char* const AModeController::kEndMap = AModeController::kChromaticKeyMap + 13;

namespace
{
    // Written by SetHostKeyboard and read by HostKeyboard; atomic, so a store and a load on
    // different threads do not race.
    std::atomic<AHostKeyboard*> gHostKeyboard{nullptr};

    // Truncates toward zero; NaN gives 0 and the result stays well inside int.
    int Truncate(float value)
    {
        if (std::isnan(value))
            return 0;
        // The clamp keeps the cast defined, since converting a float outside int's range is
        // undefined. Examples: 3.7 gives 3, -3.7 gives -3, and 1e20 gives 1000000000.
        return static_cast<int>(std::max(-1.0e9f, std::min(1.0e9f, value)));
    }

    AFirmwareEvent PlainEvent(FirmwareEventType type)
    {
        return AFirmwareEvent(type, nullptr, 0, nullptr, kNoModifiers);
    }

    bool PlugInMode()
    {
        const ASystemSettings* settings = ASystemSettings::Installed();
        // Installed system settings decide; until some are installed, the core's own plug-in flag
        // is used.
        return settings != nullptr ? settings->IsPlugInMode() : Core::IsPluginMode();
    }
}

void AModeController::SetHostKeyboard(AHostKeyboard* keyboard)
{
    gHostKeyboard.store(keyboard);
}

AHostKeyboard& AModeController::HostKeyboard()
{
    // Fallback used while no keyboard is set; as a function-local static it is built on first use.
    static AHostKeyboard toolkitKeyboard;
    AHostKeyboard* keyboard = gHostKeyboard.load();
    return keyboard != nullptr ? *keyboard : toolkitKeyboard;
}

bool AModeController::HandleCursorEvents(const AFirmwareEvent& event)
{
    int index = 0;
    if (event.Type() == Cursor)
    {
        float* payload = static_cast<float*>(event.Data());
        float position = payload != nullptr ? *payload : 0.0f;
        // The event owns a heap float, and it is freed here even when null, so the event's data
        // must not be read again.
        delete payload;
        // Comparing NaN gives false, so NaN and negatives both become 0.
        if (!(position >= 0.0f))
            position = 0.0f; // NaN too
        position = std::min(position, 1.0f);
        // The dial's travel is shared equally by every slot, so its top end reaches the last
        // soft key.
        const int count = MaxPropertyIndex() - MinPropertyIndex() + 1;
        // With slots 0 to 3 (count 4), position 0.6 gives 2.4, truncated to slot 2. Position 1.0
        // gives 4, and the min turns it into slot 3 rather than one past the last.
        index = MinPropertyIndex() + std::min(Truncate(position * static_cast<float>(count)), count - 1);
    }
    else if (event.Type() == CursorStep)
    {
        // The step is added to the current selection with no clamp; SelectPagePropertyAtIndex gets
        // the raw sum.
        index = SelectedPropertyIndex() + event.IntValue();
    }
    else
    {
        return false;
    }
    SelectPagePropertyAtIndex(index);
    return true;
}

bool AModeController::HandleDataEvents(const AFirmwareEvent& event)
{
    if (event.Type() != Data && event.Type() != DataStep)
        return false;
    DataInfo* info = static_cast<DataInfo*>(event.Data());
    if (info == nullptr)
        return false;
    bool relative = event.Type() == DataStep;
    // Rotation is true for every Data event, but for a DataStep only when it carries the
    // dial-rotation modifier.
    const bool rotation = event.HasModifier(kDataDialRotation) || event.Type() != DataStep;
    // The scaler may rewrite the delta and may switch relative, which is why it is passed by
    // reference.
    ScaleDataStepEventInfo(info, event.Modifiers(), event.When(), relative);
    const bool handled = SetSelectedProperty(info, relative, rotation);
    if (handled)
        delete info; // otherwise the dispatcher frees it with the unhandled event
    return handled;
}

int AModeController::CalculateNewIndex(int current, int count, const DataInfo* info, bool relative, bool wrap)
{
    // An empty list has no valid place, so callers get -1 instead of a clamped 0.
    if (count <= 0)
        return -1;
    int index = current;
    if (info != nullptr)
    {
        // With no info, the index stays at current but is still wrapped or clamped below.
        index = current + Truncate(info->delta);
        if (!relative)
            index = Truncate(static_cast<float>(count) * (info->position - 0.001f));
    }
    if (wrap)
    {
        index %= count;
        // C++ % keeps the dividend's sign, so current 0 with delta -1 over count 4 gives -1 % 4 =
        // -1, and adding count makes it 3.
        if (index < 0)
            index += count;
    }
    else
    {
        index = std::max(0, std::min(index, count - 1));
    }
    return index;
}

void AModeController::ScaleDataStepEventInfo(DataInfo* info, uint32_t modifiers, uint32_t when, bool& relative,
                                             AProperty::PropertyUnits units, float value, bool relativeAfter)
{
    if (info == nullptr)
        return;
    // Either the pressed cursor dial or shift selects the coarse or alternate step below.
    const bool alternate = (modifiers & (kCursorDialPressed | kShiftKeyPressed)) != 0;
    // A zero delta counts as positive.
    const float sign = info->delta < 0.0f ? -1.0f : 1.0f;
    switch (units)
    {
        case AProperty::kLevelUnits:
        case AProperty::kPanUnits:
            // Level and pan are left unchanged unless the alternate step is selected, which turns
            // the event into one relative unit.
            if (alternate)
            {
                info->delta = sign;
                relative = true;
            }
            break;
        case AProperty::kDecibelUnits:
            info->delta = (alternate ? 6.0f : 1.0f) * sign;
            relative = true;
            break;
        case AProperty::kStepUnits:
            info->delta = (alternate ? 10.0f : 1.0f) * sign;
            relative = true;
            break;
        case AProperty::kSemitoneUnits:
            info->delta = (alternate ? 12.0f : 1.0f) * sign;
            relative = true;
            break;
        case AProperty::kFractionalUnits:
            if (alternate)
            {
                // A relative event moves by 0.01 and an absolute one by 0.1.
                const float step = relative ? 0.01f : 0.1f;
                info->delta = info->delta > 0.0f ? step : -step;
            }
            else if (value != std::trunc(value))
            {
                // A non-whole value first snaps to a whole number in the direction of travel: 2.3
                // moving down gets -0.3 and lands on 2.0, while moving up it gets 0.7 and lands on
                // 3.0.
                info->delta = info->delta < 0.0f ? -(value - std::floor(value)) : std::ceil(value) - value;
            }
            else
            {
                info->delta = sign;
            }
            relative = relativeAfter;
            break;
        case AProperty::kSampleFrameUnits:
            // Only absolute events are scaled, by 10 to the power derived from `when`. From 1 to 9
            // the factor is 1. From 10 to 250 the power falls linearly from 0 to -4, so 130 gives
            // -2, a factor of 0.01. Any other value gives 0.0001.
            if (!relative)
            {
                const double lowest = std::log10(0.0001);
                double power = lowest;
                if (when >= 1 && when <= 9)
                    power = 0.0;
                else if (when >= 10 && when <= 250)
                    power = (250.0 - when) * (-lowest / 240.0) + lowest;
                info->delta *= static_cast<float>(std::pow(10.0, power));
            }
            if (alternate)
                info->delta *= 10.0f;
            break;
        default:
            break;
    }
}

bool AModeController::HandleMouseDownEvent(const AFirmwareEvent& event)
{
    if (event.Type() != MouseDown)
        return false;
    const int32_t identifier = event.IntValue();
    // A control without an identifier is neither a row nor a soft key.
    if (identifier == AScreenWidget::kNoIdentifier)
        return true;
    if (identifier < 0)
        SelectPagePropertyAtIndex(identifier);
    else
        AFirmwareServices::Post(
            AFirmwareEvent(FunctionButton, AFirmwareEvent::IntData(identifier), 0, nullptr, kNoModifiers));
    return true;
}

bool AModeController::HandleKeyPress(const AFirmwareEvent& event)
{
    if (event.Type() != KeyPress)
        return false;
    // Keys the firmware services consume go no further.
    if (AFirmwareServices::KeyPress(event))
        return true;
    const int key = event.IntValue();
    if (key == juce::KeyPress::spaceKey || key == juce::KeyPress::playKey)
    {
        if (PlugInMode())
            return false;
        // Space and play toggle the transport and go through this controller's own HandleEvent
        // chain.
        return HandleEvent(PlainEvent(Core::Stopped() ? Play : Stop));
    }
    if (key == juce::KeyPress::stopKey)
        return HandleEvent(PlainEvent(Stop));
    // The seek keys accept both the plain and the shifted character as well as the keypad and
    // media keys.
    if (key == '=' || key == '+' || key == juce::KeyPress::numberPadAdd || key == juce::KeyPress::fastForwardKey)
        return HandleEvent(PlainEvent(SeekForward));
    if (key == '-' || key == '_' || key == juce::KeyPress::numberPadSubtract || key == juce::KeyPress::rewindKey)
        return HandleEvent(PlainEvent(SeekBackward));
    if (key == '0' || key == ')' || key == juce::KeyPress::numberPad0)
        return HandleEvent(PlainEvent(SeekToBeginning));
    return false;
}

bool AModeController::HandleKeyStateChanged()
{
    AHostKeyboard& keyboard = HostKeyboard();
    bool sent = false;

    struct Latch
    {
        int bit;
        char key;
        char shiftedKey;
        FirmwareEventType begin;
        FirmwareEventType end;
    };
    // Each latch counts its plain or shifted character, and it posts its begin event on the first
    // down and its end event on the first up.
    const Latch latches[] = {{kHoldKeyBit, '9', '(', HoldBegin, HoldEnd}, {kRollKeyBit, '8', '*', RollBegin, RollEnd}};
    for (const Latch& latch : latches)
    {
        const bool down = keyboard.IsKeyDown(latch.key) || keyboard.IsKeyDown(latch.shiftedKey);
        if (down == fKeyState.test(latch.bit))
            continue;
        fKeyState.set(latch.bit, down);
        AFirmwareServices::Post(PlainEvent(down ? latch.begin : latch.end));
        sent = true;
    }

    // Every pad key that changed sounds or stops now, so keys pressed together play together.
    // Held pads are not modifier keys: only the host's mute, solo and delete keys hold back new
    // presses, and a released key always stops its pad.
    for (int pad = 0; pad < 13; ++pad)
    {
        const bool down = keyboard.IsKeyDown(kChromaticKeyMap[pad]);
        if (down == fKeyState.test(pad))
            continue;
        // A new press is skipped, and its bit left clear, while any held modifier falls outside
        // AnyPadModifierMask. The next call therefore sees the press again and sounds it once the
        // modifier is released. Releases are never held back.
        if (down && (GetCurrentKeyModifiers() & ~AFirmwareEvent::AnyPadModifierMask()) != 0)
            continue;
        fKeyState.set(pad, down);
        SendPadEvent(static_cast<uint16_t>(pad), down ? 127 : 0, down ? PadPress : PadRelease, kNoModifiers);
        sent = true;
    }
    return sent;
}

void AModeController::SendPadEvent(uint16_t pad, uint16_t velocity, FirmwareEventType type,
                                   FirmwareEventModifiers modifiers)
{
    // The two paths each take their own copy, so one PadInfo is never shared between them.
    PadInfo* queued = new PadInfo{pad, velocity};
    PadInfo* realtime = new PadInfo{pad, velocity};
    AFirmwareEvent event(type, realtime, 0, nullptr, modifiers);
    AFirmwareServices::Realtime(event); // the realtime copy goes with that path
    event.SetEventData(queued);
    // The queued copy is freed here only when Post refuses it.
    if (!AFirmwareServices::Post(event))
        delete queued;
}

FirmwareEventModifiers AModeController::GetCurrentKeyModifiers() const
{
    return HostKeyboard().CurrentModifiers();
}

int AModeController::MidiNoteToPadIndex(int note) const
{
    // Each bank spans 12 notes, so in bank 2 note 30 is pad 6. There is no range check, and a note
    // below the bank's base gives a negative index.
    return note - 12 * static_cast<int>(fBank);
}

int AModeController::PadIndexToMidiNote(uint32_t pad) const
{
    return static_cast<int>(pad) + 12 * static_cast<int>(fBank);
}
