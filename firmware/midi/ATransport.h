#pragma once

#include "base/messages/AListener.h"
#include "firmware/midi/AMetronome.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class ABeatClock;
class ATransportMedia;

// The tape machine of the firmware: starts, stops, records and seeks one media (a pattern or a
// song), keeps the shared beat clock in step with playback, feeds the engine the media's events
// beat by beat from the audio thread, counts in a pre-roll before recording, ends an export at
// the media's end, switches the metronome by the media's metronome mode and drives the
// transport LEDs.
//
// Threads. The engine calls BeatClockTick and BeatQueueing on the audio thread; the beat
// listener runs on the port-timer thread; the modes call the rest on the firmware thread (or
// the port-timer thread for an external clock's start, stop and seek). The flags and ticks are
// atomic. The lock is held while the media is exchanged and while it queues a stretch; the
// audio thread only tries it and skips that tick's queueing while a media is being exchanged.
// SetMedia stops the engine (and waits for it) before it takes the lock.
class ATransport : public AListener
{
public:
    // Works on the firmware's beat clock; registers for kMsgBeat, kMsgClickVolume and
    // kMsgMetronomeMode.
    ATransport();
    // Stops being the firmware's current transport and waits for an audio cycle that may
    // still be calling it.
    ~ATransport() override;
    ATransport(const ATransport&) = delete;
    ATransport& operator=(const ATransport&) = delete;

    // The transport of the pattern or song that plays (set by those modes), or null; read on
    // the audio thread.
    static ATransport* Current() { return sCurrent.load(); }
    static void SetCurrent(ATransport* transport) { sCurrent.store(transport); }

    // Starts playback from the media's position (or, following an external clock, from the
    // queueing position rounded up to the media's grid); a media of 0 bars leaves the
    // transport stopped but starts the engine clock.
    void Start(bool variableMeter);
    // Stops playback; with wait, returns once the engine has stopped. The MIDI output's queue is
    // cancelled: the notes playback left sounding end.
    void Stop(bool wait);
    void Record(bool on);
    void ToggleRecord() { Record(!Recording()); }
    bool Recording() const { return fRecording.load(); }
    bool Started() const { return fStarted.load(); }
    // Rewinds media, beat clock and engine clock to the start.
    void SeekToBeginning();
    void SeekToTickPosition(long tick);
    void PreviousBar();
    // Returns the tick sought.
    long NextBar();
    // Resets the clock and, when recording from a stop, counts in the media's pre-roll.
    void PreRoll();
    // Stops and disarms the old media, then takes the new one (rewound, and playing when the
    // transport was playing). Always true.
    bool SetMedia(ATransportMedia* media);
    ATransportMedia* GetMedia() const { return fMedia.load(); }
    // 0 is ignored; any other rate goes to the media, and the stored rate becomes 1.
    void SetPlayRate(float rate);
    // A new meter (beats per bar, beat note exponent). While playing it waits for the next bar
    // line, where the beat clock, the engine's clock and the media take it together: nothing
    // stops, and a change asked for again before that bar line replaces the one waiting. A
    // stop brings a waiting meter into force at once; so does a call while stopped. Virtual so
    // that a test can put a bar line just before the meter is handed over.
    virtual void ChangeMeterAtNextBar(int beatsPerBar, int beatNote);
    void Mute(bool mute) { fMuted = mute; }
    bool Muted() const { return fMuted.load(); }
    void SetStartTick(unsigned long tick) { fStartTick = static_cast<int32_t>(tick); }
    long StartTick() const { return fStartTick.load(); }
    // The engine clock's tick while started, the beat clock's position otherwise.
    long Position() const;
    // The engine's sequencer tick, offset by a negative start tick (a count-in).
    long SequencerTick() const;
    void ActivateMetronome();
    // 2 "rec & play" clicks always, 1 "rec only" while recording is armed, 0 never.
    void ActivateMetronome(int mode);
    void UpdateTransportLeds();
    // Tells the media where playback stopped and moves the engine clock there.
    void StopMedia();
    void StartAudioStreaming();
    void StopAudioStreaming();

    // ---- Audio thread ----
    // A beat code of the engine: advances the beat clock; at the loop point loops the media
    // (or stops the engine at the end of an export).
    void BeatClockTick(int beatCode);
    // Every tick while the engine plays: the media queues its coming events.
    void BeatQueueing(int engineTick);
    void PlayBeatOfMedia(int offset);
    // An offline render's cycle: holds the transport's lock and the media (ATransportMedia::
    // TryHold) until ReleaseMedia, so that no stretch of the cycle is skipped; false, holding
    // nothing, when either is busy. Never waits.
    bool TryHoldMedia();
    void ReleaseMedia();
    // Audio thread, while a stretch is queued: the MIDI time (PortTime ms) at which engine tick
    // `tick` is heard by the engine's tempo map, reckoned from the block being rendered and the
    // output's latency. Without that reckoning (no current transport, or none queueing yet) the
    // time now plus the latency plus the ticks from `from` at the engine's tempo, `ppq` ticks
    // to the quarter note.
    static int32_t MidiTimeOfTick(long tick, long from, int32_t ppq);

    void ListenerMessage(const MessageInfo& info) override;

private:
    static inline std::atomic<ATransport*> sCurrent{nullptr};
    std::atomic<ATransportMedia*> fMedia{nullptr};
    std::recursive_mutex fLock;
    // Without the firmware's beat clock (a firmware that was never started) the transport keeps
    // one of its own, so it is always usable.
    std::unique_ptr<ABeatClock> fOwnBeatClock;
    ABeatClock* fBeatClock;
    AMetronome fMetronome;
    std::atomic<bool> fStarted{false};
    std::atomic<bool> fRecording{false};
    std::atomic<float> fPlayRate{1.0f};
    std::atomic<bool> fMuted{false};
    std::atomic<int32_t> fNextQueueTick{0};
    std::atomic<int32_t> fStartTick{0};
    // The media a hold was taken on (audio thread only).
    ATransportMedia* fHeldMedia = nullptr;
    // The engine tick being queued, and whether a stretch was skipped for a busy lock since
    // the last one queued (audio thread only).
    int32_t fQueueingTick = 0;
    bool fMissedStretch = false;
    // The engine tick of the last beat (-1 before the first after a start), and whether the
    // tick being handled announced one.
    std::atomic<int32_t> fLastBeatTick{-1};
    bool fBeatAnnounced = false;

    // Audio thread: takes the MIDI clock's time for the block being rendered.
    void FollowMidiClock();
    // Audio thread, at a downbeat: the meter waiting, if any, comes into force with this bar,
    // which starts at the first bar line of the new meter not before the position reached.
    void StartBarInPendingMeter(ATransportMedia& media);
    // The meter waiting comes into force at once (playback stopped).
    void ApplyPendingMeterNow();
    // Takes the meter waiting, if any, into the beat clock and the media; false when none waits.
    bool TakePendingMeter(ATransportMedia* media, int32_t& beats, int32_t& note);
    static constexpr int32_t kNoMeter = -1;
    // Beats per bar << 8 | beat note, or kNoMeter.
    std::atomic<int32_t> fPendingMeter{kNoMeter};
    // The MIDI time at which engine frame 0 is heard (ms; a frame f sounds at this + f / rate),
    // smoothed over the blocks; set anew at a start (audio thread only, but for the request).
    // The engine's frames heard while its time stood still, and the output latency (ms), as
    // they were when it was last reckoned.
    double fMidiOffset = 0.0;
    uint64_t fMidiFrame = 0;
    uint64_t fMidiStill = 0;
    double fMidiLatency = 0.0;
    bool fMidiValid = false;
    std::atomic<bool> fMidiResync{true};
};
