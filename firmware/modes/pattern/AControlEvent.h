#pragma once

#include <cstdint>

namespace D2Urod
{
    class AControlEvent;
}

// A recorded controller value of a pattern track (pitch bend or modulation) at a tick.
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

    // An engine control event from the engine's pool carrying this event for the track; null
    // when the pool gave none. The caller owns it.
    D2Urod::AControlEvent* CreateVozozuzuControlEvent(int track) const;

    uint32_t fControllerId = kControllerNone;
    float fValue = 0.0f;
    int32_t fTick = -1;
};
