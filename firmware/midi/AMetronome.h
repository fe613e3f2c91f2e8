#pragma once

#include "base/messages/AListener.h"

// The transport's handle on the engine's tick clock and metronome click. It keeps nothing:
// every setting goes straight to the engine. It follows the time signature broadcasts
// (kMsgMeasureLength, kMsgBeatNote) into the engine clock.
class AMetronome : public AListener
{
public:
    AMetronome();
    ~AMetronome() override;
    AMetronome(const AMetronome&) = delete;
    AMetronome& operator=(const AMetronome&) = delete;

    // Click on or off.
    void Activate(bool on);
    // Click volume 0 to 1.
    void SetVolume(float volume);
    // Pre-roll of the engine clock in bars.
    void SetPreRoll(long bars);
    // Moves the engine clock to a tick.
    void SetPosition(long tick);
    void SetMeasureLength(long beats);
    // The beat's note value as an exponent (2 quarter, 3 eighth).
    void SetBeatNote(long note);
    // Audio thread, at a downbeat: the bar it starts is counted in the meter given, from tick
    // `tick` of the media.
    void StartBar(long beats, long note, long tick);

    void ListenerMessage(const MessageInfo& info) override;
};
