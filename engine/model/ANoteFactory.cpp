#include "engine/model/ANoteFactory.h"

#include <cstdio>
#include <typeinfo>

namespace D2Urod
{
ANoteFactory::ANoteFactory(short capacity)
    : m_pool(capacity)
{
}

ANoteFactory::~ANoteFactory() = default;

void ANoteFactory::Init()
{
    m_pool.Init();
}

Note* ANoteFactory::Create()
{
    Note* note = m_pool.Create();
    if (note == nullptr)
        return nullptr;
    note->m_pHome = AObjectPoolStorage::StorageOf(note);
    if (m_bReport)
    {
        const short inUse = m_pool.InUse();
        if (inUse > m_nHighWaterMark)
        {
            m_nHighWaterMark = inUse;
            std::printf("%s: %d\n", typeid(*this).name(), static_cast<int>(m_nHighWaterMark));
        }
    }
    return note;
}

void ANoteFactory::Destroy(Note* note)
{
    m_pool.Destroy(note);
}
}
