#include "firmware/midi/ATransport.h"

#include "firmware/leds/ALedManager.h"
#include "engine/core/facade/Core.h"
#include "engine/core/engine/Vozozuzu.h"
#include "base/messages/ABroadcaster.h"
#include "firmware/core/events/AFirmwareServices.h"
#include "base/errors/AImplementationException.h"
#include "base/messages/AIntMessage.h"
#include "firmware/midi/ABeatClock.h"
#include "firmware/midi/AMidiOutput.h"
#include "firmware/midi/AMidiSystem.h"
#include "firmware/midi/ATransportMedia.h"
#include "firmware/modes/system/ASystemSettings.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int kFlashMs = 250;
    // A block whose MIDI time lies further than this from the reckoning starts it anew (a
    // start, a stall); nearer ones move it by a part of the difference, so that the jitter of
    // the audio callbacks does not reach the notes.
    constexpr double kMidiResyncMs = 20.0;
    constexpr double kMidiSmoothing = 8.0;

    void LightLed(const char* name, bool on, int ms)
    {
        if (ALedManager* leds = ALedManager::Installed())
            leds->LightLed(name, on, ms);
    }

    void BlinkLed(const char* name, bool on)
    {
        if (ALedManager* leds = ALedManager::Installed())
            leds->BlinkLed(name, on);
    }
}

ATransport::ATransport() : fBeatClock(ABeatClock::Installed())
{
    if (fBeatClock == nullptr)
    {
        fOwnBeatClock = std::make_unique<ABeatClock>();
        fBeatClock = fOwnBeatClock.get();
    }
    SetMedia(nullptr);
    ABroadcaster::AddListenerForMessage(kMsgBeat, this);
    ABroadcaster::AddListenerForMessage(kMsgClickVolume, this);
    ABroadcaster::AddListenerForMessage(kMsgMetronomeMode, this);
}

ATransport::~ATransport()
{
    ABroadcaster::RemoveListener(this);
    ATransport* self = this;
    if (sCurrent.compare_exchange_strong(self, nullptr))
    {
        // The audio thread holds the engine lock for a whole cycle: once we have had it, no
        // cycle is still calling this transport.
        Core::Lock("ATransport::~ATransport");
        Core::Unlock();
    }
}

void ATransport::Start(bool variableMeter)
{
    ApplyPendingMeterNow();
    ATransportMedia* media = fMedia.load();
    const bool playable = media != nullptr && media->LengthInBars(false) != 0;
    if (playable)
    {
        const ASystemSettings* settings = ASystemSettings::Installed();
        const bool following = Core::IsPluginMode() || (settings != nullptr && settings->ShouldSlaveToExternalTempo());
        long start;
        if (following)
        {
            start = fNextQueueTick.load();
            const unsigned long interval = static_cast<unsigned long>(media->GetQueueingInterval());
            if (interval != 0)
            {
                const unsigned long tick = static_cast<unsigned long>(start);
                fNextQueueTick = static_cast<int32_t>((tick + interval - 1) / interval * interval);
            }
        }
        else
        {
            start = media->CurrentTimeAsTicks();
            if (start >= media->LengthInTicks(false))
            {
                SeekToBeginning();
                start = media->CurrentTimeAsTicks();
            }
            fNextQueueTick = static_cast<int32_t>(start);
        }
        if (!fBeatClock->InPreroll())
        {
            fStarted = true;
            fMetronome.SetPosition(start);
            fStartTick = static_cast<int32_t>(start);
        }
        else
        {
            const ABeatClock::Time time = fBeatClock->CurrentTime();
            fStartTick = time.bar * (fBeatClock->MeasureLength() - time.beat + 1) * ABeatClock::Ppq();
        }
    }
    fStarted = playable;
    fLastBeatTick = -1;
    fMidiResync = true;
    Core::Start(variableMeter);
    UpdateTransportLeds();
}

void ATransport::Stop(bool wait)
{
    if (fStarted.load())
    {
        Core::Stop();
        if (wait)
            Core::WaitUntilStopped();
        StopMedia();
        fStarted = false;
        // What playback queued for outside gear and has not sounded is taken back; the notes it
        // left sounding end now.
        if (AMidiOutput* output = AMidiOutput::Installed())
            output->QueueCancel();
    }
    ApplyPendingMeterNow();
    LightLed("Stop", true, kFlashMs);
    UpdateTransportLeds();
}

void ATransport::StopMedia()
{
    ATransportMedia* media = fMedia.load();
    if (media == nullptr || fBeatClock->CurrentTimeAsTicks() < 0)
        return;
    const long position = Position();
    media->Stop(position);
    fMetronome.SetPosition(position);
}

void ATransport::Record(bool on)
{
    fRecording = on;
    ActivateMetronome();
    if (!fStarted.load() && fBeatClock->CurrentTimeAsTicks() <= 0)
        PreRoll();
    if (fStarted.load())
        LightLed("Record", on, ALedManager::kContinuous);
    else
        BlinkLed("Record", on);
}

void ATransport::PreRoll()
{
    fMetronome.SetPosition(0);
    fBeatClock->Reset();
    ATransportMedia* media = fMedia.load();
    if (media == nullptr || fStarted.load() || !fRecording.load())
        return;
    const long bars = media->PreRollInMeasures();
    fBeatClock->SetOffset(bars);
    fMetronome.SetPreRoll(bars);
}

void ATransport::SeekToBeginning()
{
    LightLed("SeekBeginning", true, kFlashMs);
    if (ATransportMedia* media = fMedia.load())
        media->OnSeekToBeginning();
    PreRoll();
    fNextQueueTick = 0;
    ABroadcaster::BroadcastMessage(kMsgTransportSeek, AEnvelope());
}

void ATransport::SeekToTickPosition(long tick)
{
    fMetronome.SetPosition(tick);
    fBeatClock->Set(tick);
    fNextQueueTick = static_cast<int32_t>(tick);
    ABroadcaster::BroadcastMessage(kMsgTransportSeek, AEnvelope());
}

void ATransport::PreviousBar()
{
    LightLed("SeekBack", true, kFlashMs);
    long lowest = 1;
    ATransportMedia* media = fMedia.load();
    if (media != nullptr && fRecording.load() && !fStarted.load())
    {
        const long bars = media->PreRollInMeasures();
        lowest = bars != 0 ? -bars : 1;
    }
    long tick = fBeatClock->TicksAtPreviousBar(lowest);
    if (!fRecording.load() && tick < 0)
        tick = 0;
    SeekToTickPosition(tick);
}

long ATransport::NextBar()
{
    LightLed("SeekForward", true, kFlashMs);
    ATransportMedia* media = fMedia.load();
    const long last = media != nullptr ? media->LengthInBars(false) : 1;
    long tick = fBeatClock->TicksAtNextBar(last);
    if (fBeatClock->CurrentTime().bar >= last)
    {
        Stop(true);
        tick = 0;
    }
    SeekToTickPosition(tick);
    return tick;
}

bool ATransport::SetMedia(ATransportMedia* media)
{
    const bool wasStarted = fStarted.load();
    // Stopped (and waited for) before the lock: the audio thread may be waiting for the lock
    // inside the very cycle whose end the wait needs.
    if (fMedia.load() != nullptr && wasStarted)
        Stop(true);
    {
        const std::lock_guard<std::recursive_mutex> lock(fLock);
        if (fMedia.load() != nullptr && fRecording.load())
            Record(false);
        fMedia = media;
        if (media == nullptr)
            return true;
        media->SetPlayRate(fPlayRate.load());
        PreRoll();
        SeekToBeginning();
    }
    // Started after the lock is let go: the audio thread's first stretches only try it.
    if (wasStarted)
        Start(false);
    return true;
}

void ATransport::ChangeMeterAtNextBar(int beatsPerBar, int beatNote)
{
    fPendingMeter = (std::max(1, std::min(beatsPerBar, 0xFFFF)) << 8) | (beatNote & 0xFF);
    if (!fStarted.load())
        ApplyPendingMeterNow();
}

bool ATransport::TakePendingMeter(ATransportMedia* media, int32_t& beats, int32_t& note)
{
    const int32_t pending = fPendingMeter.exchange(kNoMeter);
    if (pending == kNoMeter)
        return false;
    beats = pending >> 8;
    note = pending & 0xFF;
    ABeatClock::SetMeasureLength(static_cast<unsigned long>(beats));
    ABeatClock::SetBeatNote(note);
    if (media != nullptr)
        media->ApplyPendingMeter(beats, note);
    return true;
}

void ATransport::ApplyPendingMeterNow()
{
    int32_t beats = 0;
    int32_t note = 0;
    if (!TakePendingMeter(fMedia.load(), beats, note))
        return;
    fMetronome.SetMeasureLength(beats);
    fMetronome.SetBeatNote(note);
    // A beat the shorter bar no longer has: the position moves on to the next bar line.
    const ABeatClock::Time time = fBeatClock->CurrentTime();
    if (time.beat > beats)
    {
        fBeatClock->Set(time.bar == -1 ? 1 : time.bar + 1, 1);
        fMetronome.SetPosition(fBeatClock->CurrentTimeAsTicks());
    }
}

void ATransport::StartBarInPendingMeter(ATransportMedia& media)
{
    if (fPendingMeter.load() == kNoMeter)
        return;
    // Where the old meter's bar line lies in the media; the new bars are measured from the
    // media's start, so the first of their bar lines not before it is where playback goes on:
    // nothing already played comes again.
    const long reached = fBeatClock->CurrentTimeAsTicks();
    int32_t beats = 0;
    int32_t note = 0;
    if (!TakePendingMeter(&media, beats, note))
        return;
    const long bar = std::max(1L, fBeatClock->TicksFromBars(1));
    long tick = (reached + bar - 1) / bar * bar;
    if (tick >= media.CurrentPatternLengthInTicks(true))
    {
        media.SetPatternHasLooped(true);
        tick = 0;
    }
    fBeatClock->Set(tick);
    fMetronome.StartBar(beats, note, tick);
}

void ATransport::SetPlayRate(float rate)
{
    if (rate == 0.0f)
        return;
    fPlayRate = 1.0f;
    if (ATransportMedia* media = fMedia.load())
        media->SetPlayRate(rate);
}

long ATransport::Position() const
{
    if (fStarted.load())
        return Core::GetMetronomeTick();
    return fBeatClock->CurrentTimeAsTicks();
}

long ATransport::SequencerTick() const
{
    const long tick = Core::GetEngine()->getTick(false);
    const long start = fStartTick.load();
    return start <= 0 ? tick + start : tick;
}

void ATransport::ActivateMetronome()
{
    ATransportMedia* media = fMedia.load();
    ActivateMetronome(media != nullptr ? media->MetronomeMode() : ATransportMedia::kMetronomeRecordOnly);
}

void ATransport::ActivateMetronome(int mode)
{
    const bool on = mode == ATransportMedia::kMetronomeRecordAndPlay ||
                    (mode == ATransportMedia::kMetronomeRecordOnly && fRecording.load());
    fMetronome.Activate(on);
}

void ATransport::UpdateTransportLeds()
{
    const bool started = fStarted.load();
    LightLed("Play", started, ALedManager::kContinuous);
    if (!fRecording.load())
        return;
    if (started)
        LightLed("Record", true, ALedManager::kContinuous);
    else
        BlinkLed("Record", true);
}

void ATransport::StartAudioStreaming()
{
    Core::StartAudioStreaming();
}

void ATransport::StopAudioStreaming()
{
    Core::StopAudioStreaming();
}

void ATransport::BeatClockTick(int beatCode)
{
    ATransportMedia* media = fMedia.load();
    if (media == nullptr)
        return;
    fBeatClock->Beat(beatCode, true);
    if (beatCode > 0)
        fBeatAnnounced = true;
    if (beatCode == 1 && !fBeatClock->InPreroll())
        StartBarInPendingMeter(*media);
    if (fBeatClock->CurrentTimeAsTicks() < media->CurrentPatternLengthInTicks(true))
        return;
    if (media->GetTerminateExportOnLoop())
    {
        Core::Stop();
        return;
    }
    media->SetPatternHasLooped(true);
    fMetronome.SetPosition(0);
    fBeatClock->Reset();
}

void ATransport::BeatQueueing(int engineTick)
{
    if (Core::Stopped())
        return;
    fQueueingTick = engineTick;
    FollowMidiClock();
    // The offset into the beat counts from the engine's last beat: after a bar of another
    // meter (a song's 7/8 entry) the beats no longer fall on multiples of the beat's length.
    if (fBeatAnnounced)
    {
        fBeatAnnounced = false;
        fLastBeatTick = engineTick;
    }
    const int32_t perBeat = ABeatClock::TicksPerBeat();
    const int32_t last = fLastBeatTick.load();
    int32_t offset = engineTick - last;
    if (last < 0 || offset < 0 || offset >= perBeat)
        offset = engineTick % perBeat;
    PlayBeatOfMedia(offset);
}

void ATransport::PlayBeatOfMedia(int offset)
{
    const std::unique_lock<std::recursive_mutex> lock(fLock, std::try_to_lock);
    if (!lock.owns_lock())
    {
        // Live playback skips what falls due while the lock is busy (an offline render holds
        // it for the whole cycle and never gets here).
        fMissedStretch = true;
        return;
    }
    ATransportMedia* media = fMedia.load();
    if (media == nullptr || !fStarted.load() || fMuted.load())
        return;
    const long perBeat = ABeatClock::TicksPerBeat();
    const long position = offset + fBeatClock->CurrentTimeAsTicks();
    long remaining = static_cast<long>(static_cast<unsigned long>(perBeat - position % perBeat));
    if (fBeatClock->InPreroll())
    {
        if (offset == 0)
            fNextQueueTick += static_cast<int32_t>(remaining);
        return;
    }
    // After a skip the next stretch is placed at its own tick, not where the skipped one
    // would have been.
    if (fMissedStretch && fNextQueueTick.load() < fQueueingTick)
        fNextQueueTick = fQueueingTick;
    media->Play(position, &remaining, fNextQueueTick.load());
    if (remaining > 0)
        fMissedStretch = false;
    fNextQueueTick += static_cast<int32_t>(remaining);
}

void ATransport::FollowMidiClock()
{
    D2Urod::Vozozuzu* engine = D2Urod::Vozozuzu::instance_if_any();
    const int rate = engine != nullptr ? engine->getSampleRate() : 0;
    if (rate <= 0)
        return;
    const uint64_t frame = engine->getTotalFrames();
    const bool resync = fMidiResync.exchange(false);
    if (fMidiValid && !resync && frame == fMidiFrame)
        return;
    // The frame being rendered is heard the output's latency later.
    const double latency = Core::OutputLatencyMs();
    const uint64_t still = Core::StillFrames();
    const double measured =
        static_cast<double>(AMidiSystem::Get().Time()) - static_cast<double>(frame) * 1000.0 / rate + latency;
    if (fMidiValid && !resync)
    {
        // What is known moves the reckoning at once: cycles whose time stood still put every
        // later frame that much later, and so does a new latency. Only the jitter is smoothed.
        const uint64_t stood = still >= fMidiStill ? still - fMidiStill : 0;
        fMidiOffset += static_cast<double>(stood) * 1000.0 / rate + (latency - fMidiLatency);
    }
    if (!fMidiValid || resync || std::fabs(measured - fMidiOffset) > kMidiResyncMs)
        fMidiOffset = measured;
    else
        fMidiOffset += (measured - fMidiOffset) / kMidiSmoothing;
    fMidiFrame = frame;
    fMidiStill = still;
    fMidiLatency = latency;
    fMidiValid = true;
}

int32_t ATransport::MidiTimeOfTick(long tick, long from, int32_t ppq)
{
    const ATransport* transport = sCurrent.load();
    D2Urod::Vozozuzu* engine = D2Urod::Vozozuzu::instance_if_any();
    const int rate = engine != nullptr ? engine->getSampleRate() : 0;
    if (transport != nullptr && transport->fMidiValid && rate > 0 && tick >= 0)
    {
        const double frame = engine->getSampleForTick(static_cast<unsigned>(tick));
        return static_cast<int32_t>(std::lround(transport->fMidiOffset + frame * 1000.0 / rate));
    }
    const int32_t now = AMidiSystem::Get().Time() + static_cast<int32_t>(std::lround(Core::OutputLatencyMs()));
    const float bpm = engine != nullptr ? engine->GetBpm() : 0.0f;
    if (!(bpm > 0.0f) || ppq <= 0)
        return now;
    // A tick is a quarter note / PPQ, whatever the meter's beat.
    const double ms = static_cast<double>(tick - from) * 60000.0 / (static_cast<double>(bpm) * ppq);
    return now + static_cast<int32_t>(ms);
}

bool ATransport::TryHoldMedia()
{
    if (!fLock.try_lock())
        return false;
    ATransportMedia* media = fMedia.load();
    if (media != nullptr && !media->TryHold())
    {
        fLock.unlock();
        return false;
    }
    fHeldMedia = media;
    return true;
}

void ATransport::ReleaseMedia()
{
    if (fHeldMedia != nullptr)
        fHeldMedia->ReleaseHold();
    fHeldMedia = nullptr;
    fLock.unlock();
}

void ATransport::ListenerMessage(const MessageInfo& info)
{
    AIntMessage message;
    if (!info.fEnvelope.GetMessage(message))
        throw AImplementationException("Envelope did not contain requested type.");
    switch (info.fId)
    {
        case kMsgBeat:
        {
            ATransportMedia* media = fMedia.load();
            if (media == nullptr)
                return;
            UpdateTransportLeds();
            const ASystemSettings* settings = ASystemSettings::Installed();
            const uint32_t indicator = settings != nullptr ? settings->BeatIndicator() : 2;
            if (indicator == 0 || indicator == 1)
            {
                const int ms = static_cast<int>(60000.0f / Core::Bpm() / 2.0f);
                LightLed(indicator == 0 ? "Play" : "Tempo", true, ms);
            }
            // Beats of an offline render are read after it ended, several at once: only the
            // first ends the export (a later one would cut the next export short).
            if (fStarted.load() &&
                (fBeatClock->CurrentTimeAsTicks() >= media->LengthInTicks(true) || media->MediaHasLooped()) &&
                media->GetTerminateExportOnLoop())
            {
                Stop(false);
                Core::TerminateExport();
                AFirmwareServices::Post(AFirmwareEvent(ExportTerminated, nullptr, 0, nullptr, 0));
            }
            break;
        }
        case kMsgMetronomeMode:
            ActivateMetronome(message.IntValue());
            break;
        case kMsgClickVolume:
            fMetronome.SetVolume(static_cast<float>(message.IntValue()) / 127.0f);
            break;
        default:
            break;
    }
}
