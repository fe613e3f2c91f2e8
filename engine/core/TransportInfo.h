#pragma once

#include "engine/core/Object.h"

#include <cstdint>

namespace D2Urod
{
    // The transport record every audio output carries. Ticks and frames convert through
    // the anchor: for a frame f at or after m_nTempoChangeFrame the tick is
    // m_nTempoChangeTick + floor((f - m_nTempoChangeFrame) / m_nTickSize); for an earlier
    // frame it is m_nTempoChangeTick - 1.
    // No lock: the audio thread and holders of the engine lock read and write it.
    class TransportInfo : public Object
    {
    public:
        enum Status
        {
            kStopped = 0,
            kRolling = 1
        };

        TransportInfo() = default;

        bool Stopped() const { return m_status == kStopped; }

        int m_status = kStopped;            // 0 stopped, 1 rolling
        uint32_t m_nFrames = 0;             // frame at the start of the buffer in work
        float m_nTickSize = 0.0f;           // frames per tick
        float m_nBPM = 120.0f;              // tempo in beats per minute
        int32_t m_nFramesPerBlock = 0;      // buffer size the driver last configured
        int64_t m_nTempoChangeFrame = 0;    // anchor frame
        int32_t m_nTempoChangeTick = 0;     // tick at the anchor frame
    };
}
