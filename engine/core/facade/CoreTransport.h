#pragma once

#include <cstdint>

class AVozozuzuClock;

// The engine facade's transport, tempo, tick-clock and metronome calls (see Core.h).
namespace Core
{
    // Starts the tick clock (variableMeter lets the meter change while it runs), then the
    // sequencer; Stop stops the sequencer, then the tick clock. The engine follows at its
    // next cycle.
    void Start(bool variableMeter);
    void Stop();
    // Whether the engine's transport is stopped (true without an engine after CleanUp).
    bool Stopped();
    // Whether the engine is in its playing state (false without an engine after CleanUp).
    bool Playing();
    // Returns once the engine has left its playing state: true then, false when it still
    // plays after `timeoutMs` milliseconds (no cycle runs: a silent driver, a lost device).
    bool WaitUntilStopped(int timeoutMs = 2000);
    void StartAudioStreaming();
    void StopAudioStreaming();
    // Frames added to the next pattern start position.
    void SetSeekSampleOffset(unsigned frames);
    // The transport's frame position.
    unsigned FrameCount();
    // Any thread, never waits: the frames heard so far in cycles whose sequencer time stood
    // still (the engine lock's engine part was busy), and the milliseconds from a buffer being
    // rendered to its sound at the output of the running driver (0 without a device, for an
    // export and without an engine).
    uint64_t StillFrames();
    double OutputLatencyMs();

    float Bpm();
    // Under the engine lock ("Core::SetBpm"); applied at once while stopped, else by the
    // next cycle.
    void SetBpm(float bpm);
    int GetPpq();
    void SetPpq(int ppq);
    int GetTicksPerBeat();
    int GetMetronomeTick();
    void SetMetronomePos(long tick);
    void SetMeasureLength(long beats);
    void SetBeatNote(long beatNote);
    // Audio thread, at the downbeat the tick clock has just reported: the bar it starts is
    // counted in the meter given and the clock stands on tick `tick` (a meter change made while
    // playing comes into force at a bar line). Nothing without an engine.
    void StartBarInMeter(long beats, long beatNote, long tick);
    void SetMetronomePreRoll(int bars);
    void StartMetronome();
    void StopMetronome();
    // The engine's own tick clock, or another one (false for null).
    bool UseInternalMetronome();
    bool SetMetronome(AVozozuzuClock* clock);
    // The lowest beat type reported by beat events.
    void NotifyOnBeatType(int beatType);
    float FramesPerTick();

    // The click: on or off, and its volume (engine preferences).
    void UseMetronome(bool on);
    void SetMetronomeVolume(float volume);
}
