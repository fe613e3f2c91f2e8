#pragma once

// The transport: plays, stops and seeks the current media and hears the engine's beats.
// So far only what the engine calls on the audio thread; the rest comes with the
// transport itself.
class ATransport
{
public:
    ATransport();
    virtual ~ATransport();

    ATransport(const ATransport&) = delete;
    ATransport& operator=(const ATransport&) = delete;

    // A beat or division announced by the engine's clock (an AVozozuzuClock::BeatType).
    virtual void BeatClockTick(int beatType);
    // Every tick while the engine plays: the media queues its coming notes and events.
    virtual void BeatQueueing(int tick);
};
