#pragma once

#include "engine/core/engine/Object.h"

#include <cstddef>

namespace D2Urod
{
    // A timed controller change for one sequencer track. The engine keeps a pool of them
    // (AObjectPool<AControlEvent>); one made with plain new lives on the heap. Deleting
    // either kind, by whatever holder, puts it back where it came from.
    class AControlEvent : public Object
    {
    public:
        AControlEvent() = default;
        AControlEvent(int track, unsigned controllerId, float value, unsigned position);
        ~AControlEvent() override = default;

        AControlEvent& Init(int track, unsigned controllerId, float value, unsigned position);

        int TrackNumber() const { return m_nTrack; }
        unsigned Position() const { return m_nPosition; }
        void SetPosition(unsigned position) { m_nPosition = position; }
        unsigned ControllerID() const { return m_nControllerId; }
        float Value() const { return m_fValue; }

        // Orders by tick position.
        bool operator<(const AControlEvent& other) const { return m_nPosition < other.m_nPosition; }

        static void* operator new(std::size_t size);
        static void operator delete(void* object);

    private:
        int m_nTrack = -1;
        unsigned m_nPosition = 0xffff;
        unsigned m_nControllerId = 255;
        float m_fValue = 0.0f;
    };
}
