// Kit mode's playing half: pads and MIDI notes audition the current kit through the engine
// facade (with HOLD and ROLL), sounding notes keep their kits alive, pad LEDs follow, pads and
// banks are selected, track keys pick layers, and Stop and pitch bend.

#include "firmware/modes/kit/mode/AKitModeController.h"

#include "firmware/leds/ALedManager.h"
#include "engine/core/facade/Core.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentList.h"
#include "base/util/Utility.h"
#include "firmware/core/framework/ValueFormatters.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/midi/AMidiInput.h"
#include "firmware/midi/Midi.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/kit/mode/AKitScreen.h"
#include "firmware/modes/kit/properties/KitPropertyHandlers.h"
#include "firmware/leds/UtilityLeds.h"
#include "engine/core/facade/CoreNotes.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
    constexpr int kPadCount = 13;
    constexpr int kGateTriggerMode = 2;
    constexpr uint32_t kNoteOnStatus = 0x90;
    constexpr uint32_t kNoteOffStatus = 0x80;

    // Takes ownership of the event's payload, so the returned pointer frees it when it goes out of
    // scope. Each event's data must therefore be taken at most once, and an event whose data was
    // taken must not be handed to another taker.
    std::unique_ptr<AMidiInput::MidiEventData> TakeNoteData(const AFirmwareEvent& event)
    {
        return std::unique_ptr<AMidiInput::MidiEventData>(static_cast<AMidiInput::MidiEventData*>(event.Data()));
    }

    // A note on or note off carrying its MIDI data, as MIDI input sends it.
    AFirmwareEvent NoteEvent(FirmwareEventType type, int note, uint32_t velocity, uint32_t when)
    {
        // The payload is freed by whichever handler takes it through TakeNoteData. The status
        // bytes carry no channel bits.
        AMidiInput::MidiEventData* data = new AMidiInput::MidiEventData();
        data->status = type == NoteOn ? kNoteOnStatus : kNoteOffStatus;
        data->data1 = static_cast<uint32_t>(note);
        data->data2 = velocity;
        return AFirmwareEvent(type, data, when, nullptr, kNoModifiers);
    }
}

// For note events a child controller returns false, so they are not consumed here. Every other
// shown case is decided below whatever kind of controller this is.
bool AKitModeController::HandleRealtimeEventImpl(const AFirmwareEvent& event)
{
    switch (event.Type())
    {
        case NoteOff:
            if (IsChildController())
                return false;
            HandleNoteOff(event);
            return true;
        case NoteOn:
            if (IsChildController())
                return false;
            HandleNoteOn(event);
            return true;
        case PitchWheel:
        {
            // Pitch-wheel data is owned here and freed when this block ends. A missing payload
            // still counts as handled.
            std::unique_ptr<AMidiInput::MidiEventData> data = TakeNoteData(event);
            if (data)
            {
                // The 14-bit wheel value 0..16383 is moved so that its centre is 0, giving
                // -8192..8191.
                const int value = static_cast<int>(Midi::FourteenBitValue(static_cast<unsigned char>(data->data1),
                                                                          static_cast<unsigned char>(data->data2))) -
                                  8192;
                // Each side is scaled by its own extent so both ends reach exactly ±1. For
                // example, 0 gives -8192/8192 = -1 and 16383 gives 8191/8191 = 1. Halving and
                // adding 0.5 then maps that into 0..1, with the centre at 0.5.
                const float bend = value < 0 ? static_cast<float>(value) / 8192.0f : static_cast<float>(value) / 8191.0f;
                Core::SetGlobalPitchBend(bend / 2.0f + 0.5f);
            }
            return true;
        }
        case PadPress:
            return HandleRealtimePadPressEvent(event);
        case PadRelease:
            return HandleRealtimePadReleaseEvent(event);
        case PitchBend:
        {
            if (IsChildController())
                return false;
            // This payload is already a float in the engine's 0..1 form and is freed here.
            std::unique_ptr<float> value(static_cast<float*>(event.Data()));
            if (value)
                Core::SetGlobalPitchBend(*value);
            return true;
        }
        case KeyStateChanged:
            // Taken, so that a parent mode does not send the same computer keys' pads again.
            HandleKeyStateChanged();
            return true;
        default:
            return false;
    }
}

bool AKitModeController::HandleRealtimePadPressEvent(const AFirmwareEvent& event)
{
    // On the keyspan screen the press is not consumed as a note. HandlePadPress then uses it to
    // set the key-span notes instead.
    if (fCurrentScreen == kKeyspanScreen)
        return false;
    // A null PadInfo still counts as handled; the payload is freed when this method returns.
    std::unique_ptr<PadInfo> info(static_cast<PadInfo*>(event.Data()));
    if (!info)
        return true;
    // The pad becomes the MIDI note of the current bank, wrapped in a synthetic NoteOn. Pads and
    // MIDI input therefore share one path for HOLD, ROLL and triggering.
    HandleNoteOn(NoteEvent(NoteOn, PadIndexToMidiNote(info->pad), info->velocity, event.When()));
    return true;
}

bool AKitModeController::HandleRealtimePadReleaseEvent(const AFirmwareEvent& event)
{
    if (fCurrentScreen == kKeyspanScreen)
        return false;
    std::unique_ptr<PadInfo> info(static_cast<PadInfo*>(event.Data()));
    if (!info)
        return true;
    HandleNoteOff(NoteEvent(NoteOff, PadIndexToMidiNote(info->pad), 0, event.When()));
    return true;
}

void AKitModeController::HandleNoteOn(const AFirmwareEvent& event)
{
    std::unique_ptr<AMidiInput::MidiEventData> data = TakeNoteData(event);
    // Notes above ADrumkit::kHighestNote are ignored.
    if (!data || data->data1 > static_cast<uint32_t>(ADrumkit::kHighestNote))
        return;
    const int note = static_cast<int>(data->data1);
    const uint32_t velocity = data->data2;
    boost::shared_ptr<D2Urod::Instrument> instrument;
    {
        // The instrument is looked up under fKitLock. The shared pointer keeps it alive after the
        // lock is released.
        const juce::ScopedLock lock(fKitLock);
        if (fKit != nullptr && fKit->getInstrumentList() != nullptr)
            instrument = fKit->getInstrumentList()->instrument_for_note(static_cast<unsigned>(note));
    }
    if (!instrument)
        return;
    // Events carrying kRollingNote are treated as roll repeats, not as fresh strikes.
    const bool repeat = event.HasModifier(kRollingNote);
    // A repeat that was already under way when its pad was let go strikes no more.
    if (repeat && !(Rolling() && NoteRolls(static_cast<unsigned long>(note))))
        return;
    // Strikes of gate-mode instruments, and a first strike while rolling, go through fNoteHolder.
    // When the holder's NoteOn returns false the note is not triggered at all.
    const bool throughHold = instrument->get_trigger_mode() == kGateTriggerMode || (Rolling() && !repeat);
    if (throughHold && !fNoteHolder.NoteOn(static_cast<unsigned long>(note), instrument))
        return;
    // While rolling, each accepted strike (repeats included) registers the note again with
    // kRollPeriodMs.
    if (Rolling())
        AddRollingNote(*data, kRollPeriodMs);
    // MIDI velocity 0..127 becomes 0..1. For example, 127 gives 1.0 and 64 gives about 0.504.
    TriggerNote(note, static_cast<float>(velocity) / 127.0f);
}

void AKitModeController::HandleNoteOff(const AFirmwareEvent& event)
{
    std::unique_ptr<AMidiInput::MidiEventData> data = TakeNoteData(event);
    if (!data || data->data1 > static_cast<uint32_t>(ADrumkit::kHighestNote))
        return;
    const int note = static_cast<int>(data->data1);
    boost::shared_ptr<D2Urod::Instrument> instrument;
    {
        const juce::ScopedLock lock(fKitLock);
        // The instrument may stay null when there is no kit; the holder is still asked about the
        // note.
        if (fKit != nullptr)
            instrument = fKit->InstrumentForNote(note, false);
    }
    if (fNoteHolder.NoteOff(static_cast<unsigned long>(note), instrument))
        return; // latched: keeps sounding
    // Only a real release stops a roll. A release carrying kRollingNote leaves the roll
    // registered.
    if (Rolling() && !event.HasModifier(kRollingNote))
        RemoveRollingNote(static_cast<unsigned long>(note));
    TriggerNote(note, 0.0f);
}

// Negative notes are rejected. A velocity of exactly 0 releases the note; any other value, NaN
// included, strikes it.
bool AKitModeController::TriggerNote(int note, float velocity)
{
    if (note < 0)
        return false;
    const unsigned long key = static_cast<unsigned long>(note);
    if (velocity != 0.0f || std::isnan(velocity))
    {
        // The kit's instrument list stays while the note is handed over.
        const juce::ScopedLock lock(fKitLock);
        if (fKit == nullptr)
            return false;
        ANotePlayer::Target target;
        target.instruments = fKit->getInstrumentList();
        // The strike is aimed at the current kit's instrument list, and the player's own result is
        // returned.
        return fNotePlayer.NoteOn(key, velocity, target);
    }
    // Released on every kit the note was struck on (the player keeps their instruments), also
    // when there is no current kit any more.
    if (fNotePlayer.ReleaseStrikes(key))
        return true;
    // When no strike was released, the result only reports whether a kit is loaded.
    const juce::ScopedLock lock(fKitLock);
    return fKit != nullptr;
}

bool AKitModeController::HandlePadPress(const AFirmwareEvent& event)
{
    std::unique_ptr<PadInfo> info(static_cast<PadInfo*>(event.Data()));
    if (!info)
        return true;
    const int pad = info->pad;
    bool result = true;
    // On keyspan and autochop screens a pad sets the key-span start or end note, but only while
    // one of those two handlers is the selection. A note the handler refuses brings up a
    // confirmation.
    if (fCurrentScreen == kKeyspanScreen || fCurrentScreen == kAutochopScreen)
    {
        const AKitPropertyHandler* handler = SelectedPropertyHandler();
        AKitKeyspanNoteIndex* noteHandler = handler == &sKeyspanStartNoteHandler ? &sKeyspanStartNoteHandler
                                            : handler == &sKeyspanEndNoteHandler ? &sKeyspanEndNoteHandler
                                                                                  : nullptr;
        if (noteHandler != nullptr && !noteHandler->SetValue(PadIndexToMidiNote(static_cast<uint32_t>(pad))))
            AConfirmationScreen::Confirm("Invalid pad selection.", "", "OK", nullptr, nullptr, nullptr);
        RefreshPage();
    }
    else
    {
        result = SelectPad(pad);
    }
    // The pressed pad stays lit (duration -1) until HandlePadRelease decides its light.
    if (pad >= 0 && pad < kPadCount)
        Utility::LightPad(pad, true, -1);
    return result;
}

bool AKitModeController::HandlePadRelease(const AFirmwareEvent& event)
{
    std::unique_ptr<PadInfo> info(static_cast<PadInfo*>(event.Data()));
    if (!info)
        return true;
    const int pad = info->pad;
    if (pad >= 0 && pad < kPadCount)
        Utility::LightPad(pad, fNoteHolder.NoteIsHeld(PadIndexToMidiNote(static_cast<uint32_t>(pad))), -1);
    // While editing, the current pad goes back to blinking after the release.
    if (Editing() && fCurrentScreen != kKeyspanScreen && fCurrentPad >= 0)
        Utility::BlinkPad(fCurrentPad, true);
    return true;
}

void AKitModeController::LightPadForNote(int note, int durationMs, bool on)
{
    // Notes outside the current bank map to no pad and are ignored. A duration of -1 becomes an 85
    // ms flash.
    const int pad = MidiNoteToPadIndex(note);
    if (pad < 0 || pad >= kPadCount)
        return;
    Utility::LightPad(pad, on, durationMs == -1 ? 85 : durationMs);
}

void AKitModeController::UpdateLedsForNoteOn(const AFirmwareEvent& event)
{
    std::unique_ptr<AMidiInput::MidiEventData> data = TakeNoteData(event);
    if (data)
        LightPadForNote(static_cast<int>(data->data1), ALedManager::kContinuous, true);
}

void AKitModeController::UpdateLedsForNoteOff(const AFirmwareEvent& event)
{
    std::unique_ptr<AMidiInput::MidiEventData> data = TakeNoteData(event);
    if (!data)
        return;
    const int note = static_cast<int>(data->data1);
    // Held notes keep their pad lit after note off.
    if (!fNoteHolder.NoteIsHeld(note))
        LightPadForNote(note, ALedManager::kContinuous, false);
    if (fCurrentScreen != kKeyspanScreen && fCurrentPad >= 0)
        Utility::BlinkPad(fCurrentPad, Editing());
}

void AKitModeController::FlushHeldNotes()
{
    // Held notes are released through the note player. All 13 pads are then turned off and the
    // current pad's blink is restored.
    fNoteHolder.FlushNotes(&fNotePlayer);
    for (int pad = 0; pad < kPadCount; ++pad)
        Utility::LightPad(pad, false, -1);
    if (fCurrentPad >= 0)
        Utility::BlinkPad(fCurrentPad, Editing());
}

bool AKitModeController::SelectPad(int pad)
{
    // The previous pad stops blinking and is relit if its note is still held. This happens before
    // the range check, so an invalid pad still clears the old blink.
    if ((Editing() || fCurrentScreen == kKeyspanScreen || fCurrentScreen == kAutochopScreen) && fCurrentPad >= 0)
    {
        Utility::BlinkPad(fCurrentPad, false);
        if (fNoteHolder.NoteIsHeld(static_cast<int>(fCurrentNote)))
            Utility::LightPad(fCurrentPad, true, -1);
    }
    if (pad < 0 || pad >= kPadCount)
        return false;
    // Reselecting the same pad only restarts its blink. A new pad takes its note from the current
    // bank and refreshes either the edited layer or the pad information.
    if (pad != fCurrentPad)
    {
        fCurrentPad = pad;
        fCurrentNote = static_cast<unsigned long>(PadIndexToMidiNote(static_cast<uint32_t>(pad)));
        if (Editing())
            EditPadLayer(fCurrentLayer);
        else
            DisplayCurrentPadInformation();
    }
    Utility::BlinkPad(fCurrentPad, true);
    return true;
}

void AKitModeController::ChangeBank(unsigned long bank)
{
    // Only banks 0..7 are applied. The pad LEDs are redrawn in any case, because each pad now
    // stands for another note.
    if (bank <= 7)
        SetBank(static_cast<uint32_t>(bank));
    for (int pad = 0; pad < kPadCount; ++pad)
    {
        if (Editing() && pad == fCurrentPad)
            Utility::BlinkPad(pad, true);
        else
            Utility::LightPad(pad, fNoteHolder.NoteIsHeld(PadIndexToMidiNote(static_cast<uint32_t>(pad))), -1);
    }
    // Keyspan and audition screens only update their bank label and pad icons. They do not touch
    // the current note or the edited layer.
    if (fCurrentScreen == kKeyspanScreen || fCurrentScreen == kAuditionScreen)
    {
        UpdateBank(fCurrentScreen);
        UpdatePadIcons();
        return;
    }
    // The current pad keeps its index, but its note follows the new bank.
    if (fCurrentPad >= 0)
        fCurrentNote = static_cast<unsigned long>(PadIndexToMidiNote(static_cast<uint32_t>(fCurrentPad)));
    if (fCurrentScreen == kEditScreen)
        UpdateBank(kEditScreen);
    EditPadLayer(fCurrentLayer);
}

void AKitModeController::UpdateBank(int screenIndex)
{
    if (fCurrentScreen > kAutochopScreen || screenIndex < 0 || screenIndex > kAutochopScreen)
        return;
    // The bank is shown one-based: BankIndex 0 is shown as 1.
    if (AKitScreen* screen = fScreens[screenIndex])
        screen->SetBank(static_cast<int>(BankIndex()) + 1);
}

bool AKitModeController::HandleStop(const AFirmwareEvent& event)
{
    if (IsChildController())
        return false;
    // If HOLD is on and ToggleHold returns true, the held notes are flushed first. Every note
    // 0..kHighestNote is then released through the normal path, and finally the engine's playing
    // notes are cleared.
    if (fNoteHolder.Holding() && fNoteHolder.ToggleHold())
        FlushHeldNotes();
    for (int note = 0; note <= ADrumkit::kHighestNote; ++note)
        HandleNoteOff(NoteEvent(NoteOff, note, 0, event.When()));
    Core::ClearPlayingNotes();
    return true;
}

bool AKitModeController::HandlePlay(const AFirmwareEvent& event)
{
    // Play auditions the current pad at velocity 127. It sends one event that sounds the note and
    // one that selects the pad. Each event gets its own PadInfo, because each handler frees the
    // payload it is given.
    if (IsChildController() || fCurrentScreen == kKeyspanScreen || fCurrentPad < 0)
        return false;
    const uint16_t pad = static_cast<uint16_t>(fCurrentPad);
    HandleRealtimePadPressEvent(AFirmwareEvent(PadPress, new PadInfo{pad, 127}, event.When(), nullptr, kNoModifiers));
    HandlePadPress(AFirmwareEvent(PadPress, new PadInfo{pad, 127}, event.When(), nullptr, kNoModifiers));
    return true;
}

bool AKitModeController::HandleTrackButton(const AFirmwareEvent& event)
{
    const int key = event.IntValue();
    // Returning false leaves key 10 unconsumed. Keys outside 1..9 are consumed with no effect.
    if (key == 10)
        return false; // the external-input key: the firmware switches thru
    if (key < 1 || key > 9)
        return true;
    // Keys 1..8 address layers 0..7, or 8..15 when fUpperLayers is set. For example, key 3 in the
    // upper set gives layer 10. Outside editing the key is consumed but changes nothing.
    int layer = key - 1 + (fUpperLayers ? 8 : 0);
    if (Editing())
    {
        // Key 9 switches between the lower and upper layer sets and keeps the same button
        // position.
        if (key == 9)
            layer = ToggleNineToSixteen();
        EditPadLayer(layer);
    }
    return true;
}

int AKitModeController::ToggleNineToSixteen()
{
    // The position is the current layer's zero-based button. For example, layer 2 in the lower set
    // is position 2; toggling returns layer 10.
    const int position = LayerButtonId() - 1;
    fUpperLayers = !fUpperLayers;
    return fUpperLayers ? position + 8 : position;
}

std::string AKitModeController::CurrentPadName() const
{
    // Pads outside 0..12 get an empty name.
    if (fCurrentPad < 0 || fCurrentPad >= kPadCount)
        return std::string();
    char buffer[16] = {};
    const char* name = PadIndexFormatter(fCurrentPad, buffer, sizeof buffer);
    // The octave shown is the bank index, with pad 12 counted one higher. For example, bank 3
    // gives "3", but pad 12 in bank 3 gives "4".
    const int octave = static_cast<int>(BankIndex()) + (fCurrentPad == 12 ? 1 : 0);
    return std::string(name != nullptr ? name : "") + std::to_string(octave);
}
