#pragma once

namespace D2Urod
{
    class Vozozuzu;
}

// The engine facade's engine access, lock, transport, tempo, tick-clock and metronome calls,
// and the two resets of live notes and controller values. Each fetches the engine on every
// call; those that need an engine build it on first use.
namespace Core
{
    // The engine, built on first use; throws AEngineException when there is none.
    D2Urod::Vozozuzu* GetEngine();
    // The engine lock: blocking, recursive, records the caller's name. Always in pairs.
    void Lock(const char* name);
    void Unlock();

    // Starts the tick clock (variableMeter lets the meter change while it runs), then the
    // sequencer. Stop stops the sequencer, then the tick clock, and returns at once.
    void Start(bool variableMeter);
    void Stop();
    bool Stopped();
    // Returns once the engine has left its playing state.
    void WaitUntilStopped();
    void StartAudioStreaming();
    void StopAudioStreaming();

    float Bpm();
    void SetBpm(float bpm);
    int GetPpq();
    void SetPpq(int ppq);
    int GetMetronomeTick();
    void SetMetronomePos(long tick);
    void SetMeasureLength(long beats);
    void SetBeatNote(long beatNote);
    void SetMetronomePreRoll(int bars);

    // The click: on or off, and its volume 0 to 1 (engine preferences).
    void UseMetronome(bool on);
    void SetMetronomeVolume(float volume);

    // Ends a running export; none runs until export is built, so nothing happens yet.
    void TerminateExport();

    // Stops every note the sampler plays, under the engine lock.
    void ClearPlayingNotes();
    // Empties the queue of pending control events and resets the controller values of all
    // sixteen tracks, under the engine lock ("Reset control values").
    void ResetControlValues();
}
