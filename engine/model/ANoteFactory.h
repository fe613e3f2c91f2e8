#pragma once

#include "engine/core/realtime/AObjectPool.h"
#include "engine/model/Note.h"

#include <atomic>
#include <cstdint>

namespace D2Urod
{
    // The engine's note pool: a fixed number of notes made without the general allocator,
    // so the audio thread can make and release them. A note returns to its slot when it is
    // deleted, from any thread.
    //
    // A pool that runs dry hands out nothing (null) and counts it; the caller drops the
    // note. Notes still out when the pool goes keep their storage alive until they are
    // deleted.
    class ANoteFactory
    {
    public:
        explicit ANoteFactory(short capacity);
        ~ANoteFactory();

        ANoteFactory(const ANoteFactory&) = delete;
        ANoteFactory& operator=(const ANoteFactory&) = delete;

        // Allocates the slots, once.
        void Init();
        // A default-constructed note (complete it with Note::Init), or null when no slot
        // is free or the pool was never initialised.
        Note* Create();
        // Returns the slot of a note whose destructor already ran; other addresses are
        // ignored.
        void Destroy(Note* note);
        bool Has(const Note* note) const { return m_pool.Has(note); }
        Note* Store() const { return m_pool.Store(); }
        Note* End() const { return m_pool.End(); }
        // Gives up the storage (notes still out keep it until they are deleted).
        void FlushPool() { m_pool.FreePool(); }

        short Capacity() const { return m_pool.Capacity(); }
        short InUse() const { return m_pool.InUse(); }
        // Create calls that got nothing.
        int32_t Refused() const { return m_pool.Refused(); }

        // Diagnostic: while on, a new high-water mark of notes in use is printed (by the
        // engine's worker when the audio thread reached it).
        void SetReport(bool report) { m_bReport = report; }
        short HighWaterMark() const { return m_nHighWaterMark; }

    private:
        std::atomic<bool> m_bReport{false};
        std::atomic<short> m_nHighWaterMark{0};
        AObjectPool<Note> m_pool;
    };
}
