#pragma once

#include "base/messages/AListener.h"
#include "firmware/midi/AMidiInputConsumer.h"
#include "firmware/midi/AMidiVozozuzuClock.h"

#include <atomic>
#include <cstdint>

// Follows an external MIDI clock: start, continue and stop become the firmware's transport
// events, song positions become seeks, the first clock after a start becomes the Clock event,
// and the stream of timing clocks becomes a tempo estimate, filtered by a second-order
// delay-locked loop and posted as ExternalTempo events. Off until enabled.
//
// Runs on the polling thread inside MIDI input's poll; Enable and the beat-note listener on
// other threads. The flag and the state are atomic.
class AMidiRealtimeConsumer : public AMidiInputConsumer, public AListener
{
public:
    enum ClockState : int32_t
    {
        kClockStateStopped = 0,
        kClockStatePositioned = 1,
        kClockStateStarting = 2,
        kClockStateRepositioned = 3,
        kClockStateRunning = 4
    };

    AMidiRealtimeConsumer();
    ~AMidiRealtimeConsumer() override;

    // Disabled and stopped; registers for kMsgBeatNote.
    void Initialize();
    // Switching on restarts the loop's time base at the engine's tempo.
    void Enable(bool enable);
    bool Enabled() const { return fEnabled.load(); }
    ClockState State() const { return static_cast<ClockState>(fState.load()); }
    float TempoEstimate() const { return fTempoEstimate; }
    const AMidiVozozuzuClock& EngineClock() const { return fEngineClock; }

    void HandleMidiEvent(const PmEvent* event) override;
    void ListenerMessage(const MessageInfo& info) override;

    void ResetDll();
    void CalculateLpfCoefficients();
    // One loop step for a clock at `time` (PortTime ms).
    void UpdateBpm(int time);
    void SongPositionPointer(int message);
    void Clock(int timestamp);
    void Start();
    void Continue();
    void Stop();
    void Tick() {}
    void SendPlay();
    void SendStop();
    void SendClock();
    void SendSeekToTick(float tick);
    void SendExternalTempo(float bpm);

    // MIDI clocks per quarter note, whatever the time signature.
    static constexpr int ClocksPerBeat() { return 24; }

private:
    std::atomic<int32_t> fState{kClockStateStopped};
    std::atomic<bool> fEnabled{false};
    float fTempoEstimate = 120.0f;
    float fBaseTime = 0.0f;
    float fPreviousEstimate = 0.0f;
    float fEstimate = 0.0f;
    float fPeriod = 0.0f;
    float fOmega = 0.0f;
    float fB = 0.0f;
    float fC = 0.0f;
    AMidiVozozuzuClock fEngineClock;
};
