/*
 * Turns a MIDI control surface's control changes into front-panel events. Controller 98 selects an
 * NRPN that stays in fSelectedNrpn, and later controller 38 and 6 values act on that selection.
 * Buttons are routed by pad range, track range, the fixed event table and then a switch.
 * Held-button state builds up in fHeldModifiers, and the events that carry modifiers send the
 * current mask. Events are posted to the firmware queue, and pads and some controls also go to the
 * realtime path.
 */
#include "firmware/midi/AControllerModeMidiConsumer.h"

#include "firmware/core/events/AFirmwareServices.h"
#include "firmware/midi/AMidiInput.h"

#include <algorithm>
#include <iterator>

// These buttons post a fixed event with no data or modifiers on both press and release.
// HandleButton finds them through EventMapEntry::operator== against the NRPN.
const AControllerModeMidiConsumer::EventMapEntry AControllerModeMidiConsumer::kEventMap[19] = {
    {kNrpnBankUp, BankUp},           {kNrpnBankDown, BankDown},       {kNrpnSeekToBeginning, SeekToBeginning},
    {kNrpnSeekBackward, SeekBackward}, {kNrpnSeekForward, SeekForward}, {kNrpnRecord, Record},
    {kNrpnStop, Stop},               {kNrpnPlay, Play},               {kNrpnSongMode, SongMode},
    {kNrpnPatternMode, PatternMode}, {kNrpnKitMode, KitMode},         {kNrpnInstrumentMode, InstrumentMode},
    {kNrpnSampleMode, SampleMode},   {kNrpnMixxMode, MixxMode},       {kNrpnSave, Save},
    {kNrpnExit, Exit},               {kNrpnUndo, Undo},               {kNrpnInsertCopy, InsertCopy},
    {kNrpnExportMode, ExportMode}};

namespace
{
    // The when value is stored as the event's time field; the data dial passes its speed there.
    void Queue(FirmwareEventType type, const void* data, FirmwareEventModifiers modifiers, uint32_t when = 0)
    {
        AFirmwareServices::Post(AFirmwareEvent(type, data, when, nullptr, modifiers));
    }

    void Realtime(FirmwareEventType type, const void* data, FirmwareEventModifiers modifiers)
    {
        AFirmwareServices::Realtime(AFirmwareEvent(type, data, 0, nullptr, modifiers));
    }

    const void* Step(bool pressed)
    {
        // Encodes a press as +1 and a release as -1, used as the step direction of the stepping
        // controls.
        return AFirmwareEvent::IntData(pressed ? 1 : -1);
    }

    // Indexed by NRPN minus kNrpnFreak, so the order must match NRPNs 26 to 29.
    const char* const kBusNames[] = {"freak", "delay", "reverb", "compEq"};
}

AControllerModeMidiConsumer::AControllerModeMidiConsumer() = default;

AControllerModeMidiConsumer::~AControllerModeMidiConsumer()
{
    // Before the object goes: the polling thread may be offering it a message.
    if (AMidiInput* input = AMidiInput::Installed())
        input->RemoveConsumer(this);
}

bool AControllerModeMidiConsumer::HandlesControlEventData(uint32_t controller)
{
    return controller == 1 || controller == 6 || controller == 38 || controller == 98;
}

void AControllerModeMidiConsumer::HandleMidiEvent(const PmEvent* event)
{
    if (event == nullptr)
        return;
    // Only control changes (status 0xB0) on any channel pass. The controller number is read from
    // bits 8–15 and the value from bits 16–23.
    const uint32_t message = static_cast<uint32_t>(event->message);
    if ((message & 0xF0u) != 0xB0u)
        return;
    const uint32_t controller = (message >> 8) & 0xFFu;
    const uint32_t value = (message >> 16) & 0xFFu;
    switch (controller)
    {
        case 98:
            fSelectedNrpn = static_cast<int32_t>(value);
            break;
        case 1:
            // Scales the 0–127 value to 0–1. For example, 64 gives about 0.504.
            Realtime(Modulation, new float(static_cast<float>(value) / 127.0f), 0);
            break;
        case 6:
            if (fSelectedNrpn == kNrpnDataDial)
            {
                // The speed is twice the value. For example, 10 gives 20, which the data dial
                // sends as its event time.
                fDataVelocity = value * 2;
            }
            else if (fSelectedNrpn == kNrpnClearModifiers)
            {
                // Controller 6 supplies the high seven bits of a 14-bit mask whose low bits came
                // from controller 38. For example, 3 then 1 gives 3 | 128 = 131. The mask clears
                // those held modifiers and is reset.
                fPendingClearMask |= value << 7;
                fHeldModifiers &= ~fPendingClearMask;
                fPendingClearMask = 0;
            }
            break;
        case 38:
            HandleButton(value);
            break;
        default:
            break;
    }
}

void AControllerModeMidiConsumer::HandlePad(uint32_t value)
{
    const FirmwareEventType type = value != 0 ? PadPress : PadRelease;
    // NRPNs 1 to 13 become pads 0 to 12. A nonzero value is a press with that velocity, and 0 is a
    // release.
    const uint16_t pad = static_cast<uint16_t>(fSelectedNrpn - 1);
    const uint16_t velocity = static_cast<uint16_t>(value);
    // Each path gets its own PadInfo, and both carry the current modifiers.
    Realtime(type, new PadInfo{pad, velocity}, fHeldModifiers);
    Queue(type, new PadInfo{pad, velocity}, fHeldModifiers);
}

void AControllerModeMidiConsumer::HandleTrack()
{
    // NRPNs 31 to 40 become tracks 1 to 10, posted on press and release alike.
    Queue(Track, AFirmwareEvent::IntData(fSelectedNrpn - 30), fHeldModifiers);
}

void AControllerModeMidiConsumer::HandleModifierButton(FirmwareEventModifiers modifiers, FirmwareEventType type)
{
    // A release ends the modifier, and its event is posted without modifiers.
    fHeldModifiers &= ~modifiers;
    Queue(type, nullptr, 0);
}

void AControllerModeMidiConsumer::HandleDelete(uint32_t value)
{
    // Only the first press sets the held bit and posts DeleteBegin. A release, or a press while
    // the bit is already held, clears the bit and posts Delete.
    if (value != 0 && (fHeldModifiers & kDeleteButtonPressed) == 0)
    {
        fHeldModifiers |= kDeleteButtonPressed;
        Queue(DeleteBegin, nullptr, kDeleteButtonPressed);
        return;
    }
    fHeldModifiers &= ~static_cast<FirmwareEventModifiers>(kDeleteButtonPressed);
    Queue(Delete, nullptr, 0);
}

void AControllerModeMidiConsumer::HandleButton(uint32_t value)
{
    const int32_t nrpn = fSelectedNrpn;
    const bool pressed = value != 0;
    if (nrpn >= kNrpnPadFirst && nrpn <= kNrpnPadLast)
    {
        HandlePad(value);
        return;
    }
    if (nrpn >= kNrpnTrackFirst && nrpn <= kNrpnTrackLast)
    {
        HandleTrack();
        return;
    }
    // The order matters: the pad and track ranges are tested first, then the fixed table, then the
    // switch.
    const EventMapEntry* found = std::find(std::begin(kEventMap), std::end(kEventMap), nrpn);
    if (found != std::end(kEventMap))
    {
        Queue(found->event, nullptr, 0);
        return;
    }
    switch (nrpn)
    {
        case kNrpnFreak:
        case kNrpnDelay:
        case kNrpnReverb:
        case kNrpnCompEq:
            // Effect buttons post on both press and release, with the bus name as data.
            Queue(EffectMode, kBusNames[nrpn - kNrpnFreak], fHeldModifiers);
            break;
        case kNrpnMuteUp:
            HandleModifierButton(kMuteButtonPressed, Mute);
            break;
        case kNrpnSoloUp:
            HandleModifierButton(kSoloButtonPressed, Solo);
            break;
        case kNrpnTempo:
            Realtime(TempoButton, nullptr, 0);
            break;
        case kNrpnRoll:
            Queue(pressed ? RollBegin : RollEnd, nullptr, 0);
            break;
        case kNrpnHold:
            Queue(pressed ? HoldBegin : HoldEnd, nullptr, 0);
            break;
        case kNrpnCursorDial:
            // The dial's rotation direction comes from the value, and kCursorDialRotation is added
            // to the held modifiers.
            Queue(CursorStep, Step(pressed), fHeldModifiers | kCursorDialRotation);
            break;
        case kNrpnDataDial:
            // Each dial step is ±0.05, with the dial speed set through controller 6 in the event's
            // time field.
            Queue(Data, new DataInfo(0.0f, pressed ? 0.05f : -0.05f), fHeldModifiers, fDataVelocity);
            break;
        case kNrpnMuteDown:
            // Mute, Solo and Edit have separate down and up NRPNs. A down sets the held bit, and
            // the matching up clears it and posts the event.
            fHeldModifiers |= kMuteButtonPressed;
            break;
        case kNrpnSoloDown:
            fHeldModifiers |= kSoloButtonPressed;
            break;
        case kNrpnEditUp:
            HandleModifierButton(kEditButtonPressed, Edit);
            break;
        case kNrpnDelete:
            HandleDelete(value);
            break;
        case kNrpnArrowLeft:
            // The arrows post function buttons 5 and 6, on press and release alike.
            Queue(FunctionButton, AFirmwareEvent::IntData(5), 0);
            break;
        case kNrpnArrowRight:
            Queue(FunctionButton, AFirmwareEvent::IntData(6), 0);
            break;
        case kNrpnCursorButton:
            // A press sets the held bit and posts once. A release only clears the bit.
            if (pressed)
            {
                fHeldModifiers |= kCursorDialPressed;
                Queue(CursorButton, nullptr, 0);
            }
            else
            {
                fHeldModifiers &= ~static_cast<FirmwareEventModifiers>(kCursorDialPressed);
            }
            break;
        case kNrpnDataButton:
            if (pressed)
            {
                fHeldModifiers |= kDataDialPressed;
                Queue(DataButton, nullptr, 0);
            }
            else
            {
                fHeldModifiers &= ~static_cast<FirmwareEventModifiers>(kDataDialPressed);
            }
            break;
        case kNrpnClearModifiers:
            // Sets the low bits of the clear mask. Controller 6 under this NRPN completes it and
            // applies it.
            fPendingClearMask = value;
            break;
        case kNrpnEditDown:
            fHeldModifiers |= kEditButtonPressed;
            break;
        case kNrpnCursorStep:
            Queue(CursorStep, Step(pressed), fHeldModifiers);
            break;
        case kNrpnDataStep:
            Queue(DataStep, new DataInfo(0.0f, pressed ? 1.0f : -1.0f), fHeldModifiers);
            break;
        case kNrpnHoldToggle:
            Queue(pressed ? HoldOn : HoldOff, nullptr, 0);
            break;
        default:
            break;
    }
}
