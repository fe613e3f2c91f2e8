// Pattern mode's live play: pads, computer keys, ROLL repeats and MIDI notes sounding through
// the current track's kit and Mixx strip (or MIDI output on an external track), HOLD, the pad
// LEDs, and the broadcasts the mode listens to.
//
// The realtime half runs on the thread that offers the event and never reads a file: a pad
// that finds no loaded pattern asks the firmware thread to load it (LoadMedia) and plays
// nothing; a note whose samples are not in memory asks for the bank's samples the same way.

#include "firmware/modes/pattern/APatternModeController.h"

#include "base/errors/AImplementationException.h"
#include "base/messages/AFloatMessage.h"
#include "base/messages/AIntMessage.h"
#include "engine/core/engine/ANoteMessage.h"
#include "engine/core/facade/CoreNotes.h"
#include "engine/core/facade/CoreTransport.h"
#include "engine/model/Instrument.h"
#include "engine/model/Note.h"
#include "firmware/core/events/AFirmwareServices.h"
#include "firmware/leds/UtilityLeds.h"
#include "firmware/midi/AMidiInput.h"
#include "firmware/midi/AMidiOutput.h"
#include "firmware/midi/Midi.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/model/pattern/AMixx.h"
#include "firmware/modes/pattern/MixxParametersOf.h"
#include "firmware/modes/model/pattern/AQuantizer.h"
#include "firmware/modes/system/ASystemSettings.h"

#include "firmware/core/events/APortTimer.h"

#include <iostream>
#include <memory>

namespace
{
    // Pads are numbered 0 to 12, so a note whose pad index falls outside that range lights
    // nothing, and every pad loop here runs thirteen times.
    constexpr int kPadCount = 13;
    // HandleNoteOn compares the instrument's trigger mode with this value; a match sends the note
    // through fNoteHolder, as a roll does.
    constexpr int kGateTriggerMode = 2;
    // EndPlayingNotes checks notes 0 up to and including this value; LoadSamplesForBank stops
    // below it.
    constexpr int kEndedNotes = 96;
    // A lit pad stays lit for this many milliseconds when LightPadForNote is given a duration of
    // -1.
    constexpr int kFlashMs = 85;
    // Used as the roll period when the computed period rounds below one millisecond.
    constexpr int kRollFallbackMs = 125;

    // Takes ownership of the event's payload, which is deleted when the returned pointer goes out
    // of scope. Each payload must be taken only once. The ControlChange case and
    // UpdateLedsForNoteOff only read the payload and do not take it.
    std::unique_ptr<AMidiInput::MidiEventData> TakeMidiData(const AFirmwareEvent& event)
    {
        return std::unique_ptr<AMidiInput::MidiEventData>(static_cast<AMidiInput::MidiEventData*>(event.Data()));
    }

    // Builds a note event as if it had come in over MIDI, on channel 0. The payload is allocated
    // on the heap and is freed by whichever handler takes it with TakeMidiData.
    AFirmwareEvent NoteEvent(FirmwareEventType type, unsigned long note, uint32_t velocity)
    {
        auto* data = new AMidiInput::MidiEventData();
        data->status = 0xFFFF;
        data->data1 = static_cast<uint32_t>(note);
        data->data2 = velocity;
        data->channel = 0;
        return AFirmwareEvent(type, data, 0, nullptr, kNoModifiers);
    }

    // With no settings installed, input counts as single-timbral.
    bool MultiTimbral()
    {
        const ASystemSettings* settings = ASystemSettings::Installed();
        return settings != nullptr && settings->MultiTimbral();
    }

    // The track a MIDI message names: its channel with multi-timbral input, else the current one.
    int TrackOfMessage(const AMidiInput::MidiEventData& data, int current)
    {
        // Channels 0 to 15 name tracks 0 to 15 directly; any other message stays on the current
        // track.
        if (MultiTimbral() && data.ChannelValid() && data.channel < 16)
            return static_cast<int>(data.channel);
        return current;
    }

    // The exchange lets only the first caller post LoadMedia. Further misses post nothing until
    // the flag is cleared again, so a burst of pad hits produces one load request.
    void PostLoad(std::atomic<bool>& posted)
    {
        if (!posted.exchange(true))
            AFirmwareServices::Post(AFirmwareEvent(LoadMedia, nullptr, 0, nullptr, kNoModifiers));
    }
}

// Dispatches realtime events. Cases that wrap the payload in a unique_ptr free it here, while
// ControlChange leaves it with the caller. Play, stop, seek and note events report true;
// ControlChange and Clock report false even after acting on the event.
bool APatternModeController::HandleRealtimeEventImpl(const AFirmwareEvent& event)
{
    switch (event.Type())
    {
        case Play:
            HandlePlay();
            return true;
        case Stop:
            HandleStop(false);
            return true;
        case SeekToTick:
        {
            // The seek payload is owned from here on and is freed on return, even when it is null.
            std::unique_ptr<AFloatMessage> message(static_cast<AFloatMessage*>(event.Data()));
            if (message)
                HandleSeekToTick(message->FloatValue(), true);
            return true;
        }
        case SeekToSample:
        {
            std::unique_ptr<AIntMessage> message(static_cast<AIntMessage*>(event.Data()));
            if (message)
                HandleSeekToSample(static_cast<unsigned int>(message->IntValue()), true);
            return true;
        }
        case NoteOff:
            HandleNoteOff(event);
            return true;
        case NoteOn:
            HandleNoteOn(event, false);
            return true;
        case ControlChange:
        {
            const auto* data = static_cast<const AMidiInput::MidiEventData*>(event.Data());
            if (data == nullptr)
                return false;
            // Scales a 0 to 127 controller value to 0 to 1, so 64 becomes about 0.504.
            const float value = static_cast<float>(data->data2) / 127.0f;
            const int track = TrackOfMessage(*data, TrackIndex());
            // Controller 1 is treated as modulation. Any other controller is recorded, but only
            // when a pattern exists and the transport is both started and recording.
            if (data->data1 == 1)
                HandleModulation(value, track);
            else if (Pattern() != nullptr && fTransport.Started() && fTransport.Recording())
                RecordControlEvent(data->data1, value, track);
            return false;
        }
        case PitchWheel:
        {
            std::unique_ptr<AMidiInput::MidiEventData> data = TakeMidiData(event);
            if (data)
            {
                // Centres the 14-bit bend on zero, giving -8192 to 8191.
                const int value = static_cast<int>(Midi::FourteenBitValue(static_cast<unsigned char>(data->data1 & 0x7F),
                                                                          static_cast<unsigned char>(data->data2 & 0x7F))) -
                                  8192;
                // Negative and positive halves use different divisors so that both extremes reach
                // exactly ±1. Mapping to 0 to 1 then gives raw 0 → 0.0, raw 8192 → 0.5 and raw
                // 16383 → 1.0.
                const float bend =
                    (value < 0 ? static_cast<float>(value) / 8192.0f : static_cast<float>(value) / 8191.0f) / 2.0f + 0.5f;
                HandlePitchBend(bend, TrackOfMessage(*data, TrackIndex()));
            }
            return true;
        }
        case Clock:
            // When the settings say to follow external tempo, the first clock that arrives while
            // the transport is stopped starts playback.
            if (const ASystemSettings* settings = ASystemSettings::Installed())
            {
                if (settings->ShouldSlaveToExternalTempo() && !fTransport.Started())
                    StartPlayback();
            }
            return false;
        case PadPress:
            return HandleRealtimePadPressEvent(event);
        case PadRelease:
            return HandleRealtimePadReleaseEvent(event);
        case PitchBend:
        {
            // This payload is already a normalised float, unlike the MIDI pitch wheel case, and it
            // applies to the current track.
            std::unique_ptr<float> value(static_cast<float*>(event.Data()));
            if (value)
                HandlePitchBend(*value, TrackIndex());
            return true;
        }
        case Modulation:
        {
            std::unique_ptr<float> value(static_cast<float*>(event.Data()));
            if (value)
                HandleModulation(*value, TrackIndex());
            return true;
        }
        case KeyStateChanged:
            HandleKeyStateChanged();
            return true;
        case TempoButton:
            HandleTempoButton();
            return true;
        default:
            return false;
    }
}

// The lock is held only for the loaded check, and HandleNoteOn checks again under its own lock. A
// pad hit with no loaded pattern, or during a swap, only requests a load.
bool APatternModeController::HandleRealtimePadPressEvent(const AFirmwareEvent& event)
{
    std::unique_ptr<PadInfo> info(static_cast<PadInfo*>(event.Data()));
    if (!info)
        return true;
    {
        const juce::ScopedLock lock(fPatternLock);
        APattern* pattern = Pattern();
        if (pattern == nullptr || !pattern->Loaded() || fSwapping)
        {
            PostLoad(fLoadPosted);
            return true;
        }
    }
    const unsigned long note = static_cast<unsigned long>(PadIndexToMidiNote(info->pad));
    // Any modifier outside the pad mask suppresses the note. fromPad true exempts the note from
    // the track and note mute checks in HandleNoteOn.
    if ((event.Modifiers() & ~AFirmwareEvent::AnyPadModifierMask()) == 0)
        HandleNoteOn(NoteEvent(NoteOn, note, info->velocity), true);
    return true;
}

bool APatternModeController::HandleRealtimePadReleaseEvent(const AFirmwareEvent& event)
{
    std::unique_ptr<PadInfo> info(static_cast<PadInfo*>(event.Data()));
    if (!info)
        return true;
    // A release always sends a velocity-0 note-off, even when the press sounded nothing.
    // HandleNoteOff then decides whether anything needs to stop.
    HandleNoteOff(NoteEvent(NoteOff, static_cast<unsigned long>(PadIndexToMidiNote(info->pad)), 0));
    return true;
}

// Takes the MIDI payload, turns velocity 0 into a note-off, and picks the track and kit. It routes
// gate and roll notes through the holder, applies mute and solo, starts or schedules roll repeats,
// then triggers the note. Always returns true once a payload exists.
bool APatternModeController::HandleNoteOn(const AFirmwareEvent& event, bool fromPad)
{
    std::unique_ptr<AMidiInput::MidiEventData> data = TakeMidiData(event);
    if (!data)
        return false;
    const unsigned long note = data->data1;
    const float velocity = static_cast<float>(data->data2) / 127.0f;
    // Notes above the kit's highest note are dropped but still reported as handled.
    if (note > static_cast<unsigned long>(ADrumkit::kHighestNote))
        return true;
    if (data->data2 == 0)
    {
        // A note-on at velocity 0 is a note-off.
        HandleNoteOff(AFirmwareEvent(NoteOff, data.release(), 0, nullptr, event.Modifiers()));
        return true;
    }
    const juce::ScopedLock lock(fPatternLock);
    APattern* pattern = Pattern();
    // No pattern, or one not read yet: nothing sounds, and nothing is loaded here.
    if (pattern == nullptr || !pattern->Loaded() || fSwapping)
    {
        PostLoad(fLoadPosted);
        return true;
    }
    int track = TrackIndex();
    ADrumkit* kit = fCurrentKit;
    bool ownKit = false;
    // With multi-timbral input, a channel naming another track plays that track's loaded kit
    // instead of fCurrentKit. Only that kit is released after the instrument lookup.
    if (MultiTimbral() && data->ChannelValid() && static_cast<int>(data->channel) != track && data->channel < 16)
    {
        track = static_cast<int>(data->channel);
        kit = pattern->Track(track).LoadedKit();
        ownKit = kit != nullptr;
    }
    boost::shared_ptr<D2Urod::Instrument> instrument;
    bool gate = false;
    if (kit != nullptr)
    {
        instrument = kit->InstrumentForNote(static_cast<int>(note), false);
        gate = instrument && instrument->get_trigger_mode() == kGateTriggerMode;
    }
    if (ownKit)
        kit->ReleaseRef();
    // A repeat generated by the roll carries kRollingNote, so it never starts a roll of its own.
    const bool roll = Rolling() && !event.HasModifier(kRollingNote);
    bool play = true;
    // Gate and roll notes on the current track go through the holder, and a refusal plays nothing.
    // Without an instrument nothing plays either, while on other tracks play stays true.
    if ((gate || roll) && track == TrackIndex())
        play = instrument ? fNoteHolder.NoteOn(note, instrument) : false;
    bool blocked = false;
    bool soloed = false;
    try
    {
        // If the pattern throws while reading mute or solo, the note is dropped silently.
        blocked = !fromPad && (pattern->Muted(track) || pattern->NoteOnTrackMuted(track, note));
        soloed = pattern->Soloed(track) || pattern->NoteOnTrackSoloed(track, note);
    }
    catch (const std::exception&)
    {
        return true;
    }
    // Solo overrides mute: a note on a muted track that is itself soloed still plays.
    if (!play || (!soloed && blocked))
        return true;
    if (roll)
    {
        // Quantization 0 is treated as 1 so the factor lookup always gets a real division.
        int quantization = pattern->Quantization(track);
        if (quantization == 0)
            quantization = 1;
        // The engine's tempo is preferred, and the pattern's tempo is used only when the engine
        // reports 0 or less.
        const float bpm = Core::Bpm() > 0.0f ? Core::Bpm() : pattern->Tempo();
        // One beat in milliseconds times the division's factor. At 120 bpm a beat is 500 ms, so a
        // factor of 0.25 gives a 125 ms repeat.
        int period = static_cast<int>((60000.0f / bpm) * AQuantizer::QuantizationFactor(quantization));
        if (period < 1)
            period = kRollFallbackMs;
        // While running, the first repeat waits for the next quantized tick. At 120 bpm and 96 PPQ
        // one tick is about 5.21 ms, so 48 ticks ahead means a delay of 250 ms. When stopped, the
        // roll is added at once.
        if (fTransport.Started())
        {
            const long position = fTransport.Position();
            const AQuantizer quantizer(static_cast<QuantizeIndex>(quantization), 1.0f, pattern->SwingPercentage());
            const long next = quantizer(static_cast<int32_t>(position), true);
            const int delay = static_cast<int>(((60000.0f / bpm) / static_cast<float>(pattern->Ppq())) *
                                               static_cast<float>(next - position));
            ScheduleRollingNote(*data, period, delay);
        }
        else
            AddRollingNote(*data, period);
    }
    // The struck note itself always sounds immediately; repeats come from the roll machinery.
    TriggerNote(note, velocity, track, 0, false);
    return true;
}

void APatternModeController::HandleNoteOff(const AFirmwareEvent& event)
{
    std::unique_ptr<AMidiInput::MidiEventData> data = TakeMidiData(event);
    if (!data)
        return;
    const unsigned long note = data->data1;
    if (note > static_cast<unsigned long>(ADrumkit::kHighestNote))
        return;
    int track = TrackIndex();
    boost::shared_ptr<D2Urod::Instrument> instrument;
    {
        const juce::ScopedLock lock(fPatternLock);
        APattern* pattern = Pattern();
        // Unlike note-on this does not require a loaded pattern: only a missing pattern or a swap
        // drops the note-off.
        if (pattern == nullptr || fSwapping)
            return;
        track = TrackOfMessage(*data, track);
        // Even for the current track the kit comes from the pattern's track and is released
        // straight away; the instrument alone is kept for the holder.
        ADrumkit* kit = pattern->Track(track).LoadedKit();
        if (kit != nullptr)
        {
            instrument = kit->InstrumentForNote(static_cast<int>(note), false);
            kit->ReleaseRef();
        }
    }
    // When the holder reports it has dealt with the note-off, no roll cleanup and no release
    // follow.
    if (fNoteHolder.NoteOff(note, instrument))
        return;
    // A note-off from a roll repeat leaves the roll running. A real release removes both the
    // running repeat and any repeat still waiting for its quantized start.
    if (!event.HasModifier(kRollingNote))
    {
        if (Rolling())
            RemoveRollingNote(note);
        if (ScheduledRollingNotes())
            CancelScheduledRollingNote(note);
    }
    TriggerNote(note, 0.0f, track, 0, false);
}

// Sends a note-on (velocity above 0) or note-off (velocity 0) to the track's kit through
// fNotePlayer, or to MIDI output for external tracks. It then records the note when recording on
// the current track. The transport tick and position are read before taking the lock, and the
// recorded command uses them.
void APatternModeController::TriggerNote(unsigned long note, float velocity, int track, unsigned long frameOffset,
                                         bool noRecord)
{
    const long sequencerTick = fTransport.SequencerTick();
    const long position = fTransport.Position();
    const juce::ScopedLock lock(fPatternLock);
    APattern* pattern = Pattern();
    if (pattern == nullptr || fSwapping)
        return;
    // -1 means the current track, as EndPlayingNotes passes.
    if (track == -1)
        track = TrackIndex();
    ADrumkit* kit = fCurrentKit;
    bool ownKit = false;
    AMixx mixx;
    try
    {
        // With an external track active, fCurrentKit stays in use even for another track.
        if (track != TrackIndex() && !fExternalTrackActive)
        {
            kit = pattern->Track(track).LoadedKit();
            ownKit = kit != nullptr;
        }
        mixx = pattern->MixxForTrack(track);
    }
    catch (const std::exception&)
    {
        return;
    }
    ANotePlayer::Target target;
    target.track = track;
    // A track marked external, or one with no kit, falls through to MIDI output; without installed
    // output the note goes nowhere.
    if (kit != nullptr && !pattern->TrackIsExternal(track))
    {
        // A note-on whose samples are not in memory is still handed to the player, and a bank load
        // is requested for later.
        if (velocity > 0.0f && !kit->samplesLoadedForNote(static_cast<unsigned>(note)))
            PostLoad(fLoadPosted);
        // strip lives on the stack, so target.strip is valid only until this block ends; target
        // must not be kept past NoteOn.
        const Core::MixxParameters strip = MixxParametersOf(mixx);
        target.instruments = kit->getInstrumentList();
        target.strip = &strip;
        target.tick = sequencerTick;
        target.frameOffset = frameOffset;
        fNotePlayer.NoteOn(note, velocity, target);
    }
    else if (AMidiOutput* output = AMidiOutput::Installed())
    {
        // What the note struck while the track still played its kit is let go too.
        if (velocity == 0.0f)
            fNotePlayer.NoteOff(note, target);
        // The channel is masked to 0 to 15, so track 17 would send on channel 1. With an external
        // track active the current track's number is used instead.
        const uint32_t channel = static_cast<uint32_t>(fExternalTrackActive ? TrackIndex() : track) & 0x0F;
        if (velocity > 0.0f)
            output->SendNoteOnEvent(static_cast<uint32_t>(note), static_cast<uint32_t>(velocity * 127.0f), channel,
                                    Pt_Time());
        else
            output->SendNoteOffEvent(static_cast<uint32_t>(note), channel, Pt_Time());
    }
    // Recording needs all five conditions; roll repeats and note endings can opt out through
    // noRecord.
    if (!noRecord && !fErasingNotes && track == TrackIndex() && fTransport.Started() && fTransport.Recording())
    {
        // Notes record with no duration unless the kit's trigger mode for the note is 2 or 3,
        // which records a duration of 0.
        int32_t duration = ANoteEvent::kNoDuration;
        if (kit != nullptr)
        {
            const int mode = Core::TriggerModeForNote(kit->getInstrumentList(), note);
            if (mode == 2 || mode == 3)
                duration = 0;
        }
        ARecordPatternNoteCommand command(pattern, track, static_cast<int>(note), velocity, position, sequencerTick,
                                          duration);
        // The undo point is taken before the first command enters empty caches, so one undo covers
        // everything cached until they are executed.
        if (RecordCachesAreEmpty())
            PrepareUndo();
        fNoteRecordCache.AddCommand(command);
    }
    // The borrowed kit is released only after recording, which still reads its instrument list.
    if (ownKit)
        kit->ReleaseRef();
}

// Releases every pad note that HandlePadPress marked as playing, clearing each flag before its
// note-off. The note-offs go to the current track with a frame offset of 1.
void APatternModeController::EndPlayingNotes()
{
    // Every note a pad can start, bank 7's pad 12 (note 96) included.
    for (int note = 0; note <= kEndedNotes; ++note)
    {
        if (fPlayingNotes.test(static_cast<size_t>(note)))
        {
            fPlayingNotes.reset(static_cast<size_t>(note));
            TriggerNote(static_cast<unsigned long>(note), 0.0f, -1, 1, false);
        }
    }
}

// Handles the non-realtime side of a pad press: mute, solo and delete modifiers, the playing-note
// flags and the pad LED. Sound for the press comes from the realtime handler instead.
bool APatternModeController::HandlePadPress(const AFirmwareEvent& event)
{
    std::unique_ptr<PadInfo> info(static_cast<PadInfo*>(event.Data()));
    if (!info)
        return true;
    APattern* pattern = Pattern();
    const int pad = static_cast<int>(info->pad);
    const unsigned long note = static_cast<unsigned long>(PadIndexToMidiNote(info->pad));
    const int track = TrackIndex();
    if (pattern == nullptr)
        return true;
    if (event.HasModifier(kMuteButtonPressed))
    {
        // The pad's steady light follows the new mute state. A note that was soloed before keeps
        // blinking.
        const bool wasSoloed = pattern->NoteOnTrackSoloed(track, note);
        pattern->MuteNoteEventsOnTrack(track, note);
        Utility::LightPad(pad, pattern->NoteOnTrackMuted(track, note), -1);
        if (wasSoloed)
            Utility::BlinkPad(pad, true);
    }
    else if (event.HasModifier(kSoloButtonPressed))
    {
        // The blink follows the new solo state. A muted note that loses its solo returns to a
        // steady light.
        const bool wasMuted = pattern->NoteOnTrackMuted(track, note);
        pattern->SoloNoteEventsOnTrack(track, note);
        const bool soloed = pattern->NoteOnTrackSoloed(track, note);
        Utility::BlinkPad(pad, soloed);
        if (wasMuted && !soloed)
            Utility::LightPad(pad, true, -1);
    }
    else if (event.HasModifier(kDeleteButtonPressed))
        BeginNoteDeletion(note, track);
    else if (!pattern->NoteOnTrackSoloed(track, note) && !pattern->NoteOnTrackMuted(track, note))
    {
        if (note < 128)
            fPlayingNotes.set(note);
        Utility::LightPad(pad, true, -1);
    }
    return true;
}

bool APatternModeController::HandlePadRelease(const AFirmwareEvent& event)
{
    std::unique_ptr<PadInfo> info(static_cast<PadInfo*>(event.Data()));
    if (!info)
        return true;
    APattern* pattern = Pattern();
    const unsigned long note = static_cast<unsigned long>(PadIndexToMidiNote(info->pad));
    const int track = TrackIndex();
    if (pattern == nullptr)
        return true;
    // Every release ends a note deletion for this note, whether or not delete was held on the
    // press.
    EndNoteDeletion(note, track);
    if (!pattern->NoteOnTrackSoloed(track, note) && !pattern->NoteOnTrackMuted(track, note))
    {
        if (note < 128)
            fPlayingNotes.reset(note);
        // After release the pad stays lit only while the holder still holds the note.
        Utility::LightPad(static_cast<int>(info->pad), fNoteHolder.NoteIsHeld(note), -1);
    }
    return true;
}

// Lights only pads of the current track and of the visible bank, so notes mapping outside 0 to 12
// are skipped. Soloed or muted notes keep their own LED state. A duration of -1 becomes kFlashMs.
void APatternModeController::LightPadForNote(int note, int track, int duration, bool on)
{
    if (track != TrackIndex())
        return;
    const int pad = MidiNoteToPadIndex(note);
    if (pad < 0 || pad >= kPadCount)
        return;
    APattern* pattern = Pattern();
    if (pattern != nullptr &&
        (pattern->NoteOnTrackSoloed(track, static_cast<unsigned long>(note)) ||
         pattern->NoteOnTrackMuted(track, static_cast<unsigned long>(note))))
        return;
    Utility::LightPad(pad, on, duration == -1 ? kFlashMs : duration);
}

void APatternModeController::UpdateLedsForNoteOff(const AFirmwareEvent& event)
{
    const auto* data = static_cast<const AMidiInput::MidiEventData*>(event.Data());
    if (data == nullptr)
        return;
    // The MIDI channel is taken as the track number here, and the payload stays owned by the
    // caller.
    LightPadForNote(static_cast<int>(data->data1), static_cast<int>(data->channel), 0, false);
}

// For each pad, solo blinking wins over the mute light, and otherwise the pad shows whether the
// holder holds its note.
void APatternModeController::UpdatePadMuteSoloState()
{
    APattern* pattern = Pattern();
    const int track = TrackIndex();
    for (int pad = 0; pad < kPadCount; ++pad)
    {
        const unsigned long note = static_cast<unsigned long>(PadIndexToMidiNote(static_cast<uint32_t>(pad)));
        if (pattern != nullptr && pattern->NoteOnTrackSoloed(track, note))
            Utility::BlinkPad(pad, true);
        else if (pattern != nullptr && pattern->NoteOnTrackMuted(track, note))
            Utility::LightPad(pad, true, -1);
        else
            Utility::LightPad(pad, fNoteHolder.NoteIsHeld(note), -1);
    }
}

// Called for each engine note-played broadcast, so pads flash as the sequencer plays them.
void APatternModeController::NoteStartedMessage(const ANoteMessage& message)
{
    try
    {
        LightPadForNote(message.NoteInstrumentId(), message.NoteTrackNumber(), message.NoteDuration(), true);
    }
    catch (const std::exception&)
    {
        // A message without a note lights nothing.
    }
}

// The kit reference is taken under the lock and keeps the kit alive while samples load outside it.
void APatternModeController::LoadSamplesForBank()
{
    ADrumkit* kit = nullptr;
    {
        const juce::ScopedLock lock(fPatternLock);
        kit = fCurrentKit;
        if (kit != nullptr)
            kit->AddRef();
    }
    if (kit == nullptr)
        return;
    // Covers the bank's thirteen notes but stays below kEndedNotes: bank 1 gives notes 12 to 24.
    const unsigned first = 12 * BankIndex();
    for (unsigned note = first; note <= first + 12 && note < static_cast<unsigned>(kEndedNotes); ++note)
    {
        if (!kit->samplesLoadedForNote(note))
            kit->loadSamplesForNote(note);
    }
    kit->ReleaseRef();
}

// Reports every key press as unhandled.
bool APatternModeController::HandleKeyPress(const AFirmwareEvent&)
{
    return false;
}

// Notes still sounding are released before the bank moves. Pad LEDs, the display and the new
// bank's samples follow in that order.
void APatternModeController::HandleBankChange(bool up)
{
    EndPlayingNotes();
    if (up)
        BankUp();
    else
        BankDown();
    UpdatePadMuteSoloState();
    DisplayPatternInfo();
    LoadSamplesForBank();
}

void APatternModeController::ListenerMessage(const AListener::MessageInfo& info)
{
    switch (info.fId)
    {
        case kMsgBeat:
        {
            // Beat messages without a beat value are logged and skipped, so no display update
            // happens for them.
            AIntMessage beat(0);
            if (!info.fEnvelope.GetMessage(beat))
            {
                std::cerr << "Pattern mode: a beat message without its beat was ignored.\n";
                return;
            }
            // While recording, the cached note and control commands are applied once per beat.
            if (fTransport.Recording())
                ExecuteRecordingCaches();
            DisplayCurrentTime();
            // A bar line may have brought a new meter into force.
            if (beat.IntValue() == 1)
                DisplayBarAndBeatTotals();
            AFirmwareServices::Redraw(false);
            break;
        }
        case kMsgEngineTick:
            DisplayCurrentTime();
            AFirmwareServices::Redraw(false);
            break;
        case kMsgEngineNotePlayed:
        {
            // With a song child controller active, played notes do not flash pattern pads.
            AModeController* child = GetChildController();
            if (child != nullptr && child->GetModeType() == Song)
                return;
            ANoteMessage message;
            if (!info.fEnvelope.GetMessage(message))
            {
                std::cerr << "Pattern mode: a note message without its note was ignored.\n";
                return;
            }
            NoteStartedMessage(message);
            break;
        }
        case kMsgFilesystemListChanged:
            // The lists are read again on the firmware thread.
            AFirmwareServices::Post(AFirmwareEvent(UserDataPathChange, nullptr, 0, nullptr, kNoModifiers));
            break;
        // Step division changes need no action here.
        case kMsgPatternStepDivision:
        default:
            break;
    }
}
