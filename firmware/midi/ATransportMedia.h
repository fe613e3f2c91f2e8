#pragma once

#include <atomic>

// What a transport plays: a pattern or a song. The transport never looks inside; it asks the
// media to queue the next stretch of its events into the engine, asks for lengths, pre-roll
// and the queueing grid, and tells it when it loops or stops. The base keeps the play rate,
// the metronome mode and whether the media has looped.
//
// Threads: QueueEvents (under the transport's lock), CurrentPatternLengthInTicks,
// GetTerminateExportOnLoop and SetPatternHasLooped run on the audio thread and must not
// block; LengthInTicks(true), MediaHasLooped and GetTerminateExportOnLoop also on the
// port-timer thread; everything else on the firmware thread.
class ATransportMedia
{
public:
    enum MetronomeModeValue : int
    {
        kMetronomeOff = 0,       // "off"
        kMetronomeRecordOnly = 1, // "rec only"
        kMetronomeRecordAndPlay = 2 // "rec & play"
    };

    ATransportMedia();
    virtual ~ATransportMedia();

    // Queues the events of the stretch starting at `position` (media ticks) at engine tick
    // `queueTick`. On entry *length holds the ticks left in the current beat; on return the
    // ticks the call covered. Without offGrid a position off the queueing grid queues nothing
    // and returns length 0.
    virtual void QueueEvents(long position, long* length, long queueTick, bool offGrid) = 0;
    // Drops what was queued and has not sounded yet.
    virtual void DequeueEvents() = 0;
    // The bool allows a cached value.
    virtual long LengthInBars(bool cached) = 0;
    virtual long LengthInTicks(bool cached) = 0;
    // Length of the stretch now playing: the loop point.
    virtual long CurrentPatternLengthInTicks(bool cached) = 0;
    virtual long TicksPerBeat(long) = 0;
    // Where a start without external clock begins.
    virtual long CurrentTimeAsTicks() = 0;
    virtual void OnSeekToBeginning() = 0;
    virtual long PreRollInMeasures() = 0;
    // True while an export of this media runs: its end ends the export instead of looping.
    virtual bool GetTerminateExportOnLoop() = 0;
    virtual void SetPatternHasLooped(bool looped) = 0;
    // The queueing grid in ticks.
    virtual long GetQueueingInterval() = 0;
    // Audio thread, offline renders: keeps every other thread from changing what QueueEvents
    // reads until ReleaseHold, so that no stretch is skipped; false when that cannot be had at
    // once. Never waits. The base holds nothing.
    virtual bool TryHold() { return true; }
    virtual void ReleaseHold() {}
    // A meter asked for while playing (ATransport::ChangeMeterAtNextBar) comes into force:
    // from here on the media counts in it, `beats` to the bar of the beat note `beatNote` (the
    // beat clock's exponent), the very meter the clocks take with it. On the audio thread at
    // the bar line where it starts (must not block), or where playback stops before that. The
    // base counts nothing.
    virtual void ApplyPendingMeter(int32_t /*beats*/, int32_t /*beatNote*/) {}
    virtual bool MediaHasLooped();
    virtual void SetPlayRate(float rate);
    virtual float MetronomeVolume();

    // QueueEvents on the grid, and off it.
    void Play(long position, long* length, long queueTick);
    void PlayOffQueueingGrid(long position, long* length, long queueTick);
    // Clears the looped flag; the position is not used.
    void Stop(long position);
    MetronomeModeValue MetronomeMode() const { return fMetronomeMode.load(); }
    // Stores the mode and broadcasts kMsgMetronomeMode with it, also when it did not change.
    void SetMetronomeMode(MetronomeModeValue mode);

    float PlayRate() const { return fPlayRate.load(); }

protected:
    std::atomic<float> fPlayRate{1.0f};
    std::atomic<MetronomeModeValue> fMetronomeMode{kMetronomeRecordOnly};
    std::atomic<bool> fHasLooped{false};
};
