#pragma once

#include <cstdint>
#include <ostream>

namespace D2Urod
{
    class AControlEvent;
}

// A recorded controller value of a pattern track (pitch bend in semitones, or modulation
// 0 to 1) at a tick. Ordered by tick only. A plain value.
class AControlEvent
{
public:
    enum ControllerId
    {
        kControllerNone = 0,
        kControllerPitchBend = 1,
        kControllerModulation = 2
    };

    AControlEvent() = default;
    AControlEvent(uint32_t controllerId, float value, int32_t tick)
        : fControllerId(controllerId), fValue(value), fTick(tick)
    {
    }

    bool operator<(const AControlEvent& other) const { return fTick < other.fTick; }
    bool operator==(uint32_t controllerId) const { return fControllerId == controllerId; }

    // The MIDI controller a track sends the value on: 1 for modulation, 0 otherwise.
    static uint32_t ControllerIDToMidiCCNumber(int controllerId) { return controllerId == kControllerModulation ? 1 : 0; }

    // "Control Event ID=2 value=0.25 when=96", no line end.
    void print(std::ostream& stream) const;

    // An engine control event from the engine's pool carrying this event for the track; null
    // when the pool gave none. The caller owns it (deleting it returns it to the pool).
    D2Urod::AControlEvent* CreateVozozuzuControlEvent(int track) const;

    uint32_t fControllerId = kControllerNone;
    float fValue = 0.0f;
    int32_t fTick = -1;
};
