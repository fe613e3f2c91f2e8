/*
 * Wraps an AObjectPool of notes: Init allocates it, Create takes a slot and records the slot's
 * storage in the note, and Destroy hands a slot back. While reporting is on, Create also tracks
 * the highest number of notes in use.
 */
#include "engine/model/ANoteFactory.h"

#include "engine/core/realtime/ARtDiagnostics.h"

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
    // Note::copy reads this to take its own slot from the same storage.
    note->m_pHome = AObjectPoolStorage::StorageOf(note);
    if (m_bReport.load(std::memory_order_relaxed))
    {
        const short inUse = m_pool.InUse();
        short mark = m_nHighWaterMark.load(std::memory_order_relaxed);
        while (inUse > mark)
        {
            // On failure compare_exchange_weak reloads mark, so the loop ends once another thread
            // has stored a peak at least this high; only the thread that raises the mark prints
            // it.
            if (m_nHighWaterMark.compare_exchange_weak(mark, inUse, std::memory_order_relaxed))
            {
                // Printed at once, or soon by the engine's worker when this is the audio thread.
                ARtDiagnostics::PoolHighWater(typeid(*this).name(), inUse);
                break;
            }
        }
    }
    return note;
}

void ANoteFactory::Destroy(Note* note)
{
    m_pool.Destroy(note);
}
}
