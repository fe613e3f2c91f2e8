#pragma once

#include "engine/core/engine/Object.h"

#include <atomic>
#include <cstdint>

namespace D2Urod
{
    // The transport record every audio output carries. Ticks and frames convert through
    // the anchor: for a frame f at or after m_nTempoChangeFrame the tick is
    // m_nTempoChangeTick + floor((f - m_nTempoChangeFrame) / m_nTickSize); for an earlier
    // frame it is m_nTempoChangeTick - 1.
    // The audio thread and holders of the engine lock write it, which keeps the fields
    // consistent with each other; each field is atomic, so play, stop and meter reads from
    // other threads never race the cycle.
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

        std::atomic<int> m_status{kStopped};             // 0 stopped, 1 rolling
        std::atomic<uint32_t> m_nFrames{0};              // frame at the start of the buffer in work
        // Frames per tick, in double precision: frames are reckoned from tick counts, and a
        // float's rounding would drift by frames over an hour's play.
        std::atomic<double> m_nTickSize{0.0};
        std::atomic<float> m_nBPM{120.0f};               // tempo in beats per minute
        std::atomic<int32_t> m_nFramesPerBlock{0};       // buffer size the driver last configured
        std::atomic<int64_t> m_nTempoChangeFrame{0};     // anchor frame
        std::atomic<int32_t> m_nTempoChangeTick{0};      // tick at the anchor frame
    };
}
