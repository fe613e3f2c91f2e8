/*
 * Construction and storage of AControlEvent. operator new always takes heap memory laid out with a
 * pool header. operator delete hands any instance to AObjectPoolStorage::Release, which frees it
 * or gives its slot back to the owning pool.
 */
#include "engine/core/engine/AControlEvent.h"

#include "engine/core/realtime/AObjectPoolStorage.h"

namespace D2Urod
{
AControlEvent::AControlEvent(int track, unsigned controllerId, float value, unsigned position)
    : m_nTrack(track)
    , m_nPosition(position)
    , m_nControllerId(controllerId)
    , m_fValue(value)
{
}

AControlEvent& AControlEvent::Init(int track, unsigned controllerId, float value, unsigned position)
{
    // Every field is set, so a reused event keeps nothing from its last use.
    m_nTrack = track;
    m_nControllerId = controllerId;
    m_fValue = value;
    m_nPosition = position;
    return *this;
}

void* AControlEvent::operator new(std::size_t size)
{
    return AObjectPoolStorage::AllocateUnpooled(size);
}

void AControlEvent::operator delete(void* object)
{
    AObjectPoolStorage::Release(object);
}
}
