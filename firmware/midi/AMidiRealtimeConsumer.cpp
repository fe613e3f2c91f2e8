/*
 * Turns incoming MIDI real-time messages into transport and tempo events. HandleMidiEvent
 * dispatches by status to Start, Continue, Stop, SongPositionPointer and Clock, which move fState
 * through stopped, positioned, repositioned, starting and running. After Start or Continue, the
 * next clock seeds the loop, switches to running and sends Clock. Every later clock runs one loop
 * step in UpdateBpm, which posts the new tempo. Song positions count only when not running; each
 * is sent as a seek and applied to fEngineClock.
 */
#include "firmware/midi/AMidiRealtimeConsumer.h"

#include "engine/core/facade/Core.h"
#include "base/messages/ABroadcaster.h"
#include "firmware/core/events/AFirmwareServices.h"
#include "base/messages/AFloatMessage.h"
#include "firmware/midi/AMidiInput.h"
#include "firmware/midi/AMidiSystem.h"
#include "firmware/midi/Midi.h"

#include <cmath>

AMidiRealtimeConsumer::AMidiRealtimeConsumer() : fEngineClock(4, 2)
{
}

AMidiRealtimeConsumer::~AMidiRealtimeConsumer()
{
    // Undoes the registration made in Initialize, and leaves MIDI input's consumers when an input
    // is installed.
    ABroadcaster::RemoveListener(this);
    if (AMidiInput* input = AMidiInput::Installed())
        input->RemoveConsumer(this);
}

void AMidiRealtimeConsumer::Initialize()
{
    Enable(false);
    fState = kClockStateStopped;
    ABroadcaster::AddListenerForMessage(kMsgBeatNote, this);
}

void AMidiRealtimeConsumer::Enable(bool enable)
{
    // The loop restarts only on a switch from off to on; enabling again while on leaves it
    // running.
    if (enable && !fEnabled.load())
        ResetDll();
    fEnabled = enable;
}

void AMidiRealtimeConsumer::ListenerMessage(const MessageInfo&)
{
    // The beat note does not change the clocks per quarter note.
}

void AMidiRealtimeConsumer::HandleMidiEvent(const PmEvent* event)
{
    if (!fEnabled.load() || event == nullptr)
        return;
    // PortMidi packs the status in the low byte; channel messages and other statuses fall to
    // default.
    const uint32_t message = static_cast<uint32_t>(event->message);
    switch (message & 0xFFu)
    {
        case 0xF2:
            SongPositionPointer(event->message);
            break;
        case 0xF8:
            Clock(event->timestamp);
            break;
        case 0xF9:
            Tick();
            break;
        case 0xFA:
            Start();
            break;
        case 0xFB:
            Continue();
            break;
        case 0xFC:
            Stop();
            break;
        default:
            break;
    }
}

void AMidiRealtimeConsumer::ResetDll()
{
    // fBaseTime is the loop's ideal clock time in PortTime ms, and fTempoEstimate the tempo the
    // loop starts from.
    fBaseTime = static_cast<float>(AMidiSystem::Get().Time());
    fTempoEstimate = Core::Bpm();
}

void AMidiRealtimeConsumer::CalculateLpfCoefficients()
{
    // At 120 bpm: 48 clocks per second, omega = 2π/48 ≈ 0.131, b ≈ 0.185, c ≈ 0.0171. The gains
    // follow the tempo estimate and are recomputed on each step.
    const float clocksPerSecond = fTempoEstimate * 24.0f / 60.0f;
    fOmega = static_cast<float>(2.0 * M_PI * 1.0 / clocksPerSecond);
    fB = static_cast<float>(static_cast<double>(fOmega) * std::sqrt(2.0));
    fC = fOmega * fOmega;
}

void AMidiRealtimeConsumer::UpdateBpm(int time)
{
    const int32_t state = fState.load();
    if (!fEnabled.load() || state == kClockStateStopped)
        return;
    // Nominal ms per clock at the current estimate: 60000 / (120 × 24) ≈ 20.83 ms at 120 bpm.
    const float nominal = 60000.0f / (fTempoEstimate * 24.0f);
    CalculateLpfCoefficients();
    // The first step only seeds the estimates, one period after the base time; nothing is posted.
    if (state == kClockStateStarting)
    {
        fPeriod = nominal;
        fPreviousEstimate = fBaseTime;
        fEstimate = fBaseTime + fPeriod;
        return;
    }
    // The base advances one nominal period and the error is how far the clock landed from it. The
    // estimate moves by the period plus b times the error, and the period by c times the error.
    fBaseTime += nominal;
    const float error = static_cast<float>(time) - fBaseTime;
    fPreviousEstimate = fEstimate;
    fEstimate = fEstimate + fB * error + fPeriod;
    fPeriod = fPeriod + fC * error;
    const float tempo = 60000.0f / ((fEstimate - fPreviousEstimate) * 24.0f);
    // A NaN tempo, or one at or below 1 bpm, keeps the old estimate and posts nothing.
    if (std::isnan(tempo) || !(tempo > 1.0f))
        return;
    fTempoEstimate = tempo;
    SendExternalTempo(tempo);
}

void AMidiRealtimeConsumer::SongPositionPointer(int message)
{
    const int32_t state = fState.load();
    // From stopped the state becomes positioned, from any other non-running state repositioned;
    // Clock reads the difference.
    if (state == kClockStateRunning)
        return;
    fState = state == kClockStateStopped ? kClockStatePositioned : kClockStateRepositioned;
    const uint32_t word = static_cast<uint32_t>(message);
    const uint16_t sixteenths = Midi::FourteenBitValue(static_cast<unsigned char>((word >> 8) & 0xFFu),
                                                       static_cast<unsigned char>((word >> 16) & 0xFFu));
    // With 6 MIDI clocks per sixteenth and 24 per quarter: 16 sixteenths at 480 PPQ are 96 clocks,
    // 4 quarters, 1920 ticks. The engine clock gets the tick rounded to nearest.
    const float ticks = static_cast<float>(sixteenths * 6) / 24.0f * static_cast<float>(Core::GetPpq());
    SendSeekToTick(ticks);
    fEngineClock.Seek(static_cast<int>(ticks + 0.5f));
}

void AMidiRealtimeConsumer::Clock(int timestamp)
{
    // A negative timestamp falls back to the system's current PortTime.
    const int time = timestamp < 0 ? AMidiSystem::Get().Time() : timestamp;
    switch (fState.load())
    {
        // A clock after a position while stopped returns to stopped; after a reposition it moves
        // to starting, so the next clock starts playback.
        case kClockStatePositioned:
            fState = kClockStateStopped;
            break;
        case kClockStateRepositioned:
            fState = kClockStateStarting;
            break;
        case kClockStateStarting:
            // UpdateBpm seeds the estimates, then ResetDll moves the base time to now before
            // running begins.
            UpdateBpm(time);
            ResetDll();
            fState = kClockStateRunning;
            SendClock();
            break;
        case kClockStateRunning:
            UpdateBpm(time);
            break;
        default:
            break;
    }
}

void AMidiRealtimeConsumer::Start()
{
    // Otherwise playback seeks to the beginning and plays, and the loop waits in starting for the
    // next clock.
    if (fState.load() == kClockStateRunning)
        return;
    fState = kClockStateStarting;
    AFirmwareServices::Post(AFirmwareEvent(SeekToBeginning, nullptr, 0, nullptr, 0));
    SendPlay();
}

void AMidiRealtimeConsumer::Continue()
{
    if (fState.load() == kClockStateRunning)
        return;
    // Unlike Start, no seek: playback resumes where it is and the loop's base restarts from now.
    fState = kClockStateStarting;
    SendPlay();
    ResetDll();
}

void AMidiRealtimeConsumer::Stop()
{
    // Only a change out of a non-stopped state sends, so repeated stops send once.
    if (fState.load() == kClockStateStopped)
        return;
    fState = kClockStateStopped;
    SendStop();
}

void AMidiRealtimeConsumer::SendPlay()
{
    AFirmwareServices::Realtime(AFirmwareEvent(Play, nullptr, 0, nullptr, 0));
}

void AMidiRealtimeConsumer::SendStop()
{
    AFirmwareServices::Realtime(AFirmwareEvent(::Stop, nullptr, 0, nullptr, 0));
}

void AMidiRealtimeConsumer::SendClock()
{
    AFirmwareServices::Realtime(AFirmwareEvent(::Clock, nullptr, 0, nullptr, 0));
}

void AMidiRealtimeConsumer::SendSeekToTick(float tick)
{
    AFirmwareServices::Realtime(AFirmwareEvent(SeekToTick, new AFloatMessage(tick), 0, nullptr, 0));
}

void AMidiRealtimeConsumer::SendExternalTempo(float bpm)
{
    AFirmwareServices::Post(AFirmwareEvent(ExternalTempo, new AFloatMessage(bpm), 0, nullptr, 0));
}
