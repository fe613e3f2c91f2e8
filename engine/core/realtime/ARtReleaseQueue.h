#pragma once

#include "base/messages/AEnvelope.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace D2Urod
{
    // Where the audio thread leaves the shares it is done with. Dropping the last share of a
    // note, an event or a message can run destructors that free memory (an instrument, a
    // sample and its frames, a share count from the heap); on the audio thread the share is
    // handed over instead, and a thread that may free (the engine's worker, AEngineWorker)
    // drops it later with Drain.
    //
    // Off the audio thread Release drops the share at once.
    class ARtReleaseQueue
    {
    public:
        static constexpr std::size_t kCapacity = 4096;

        // Leaves the pointer empty. On the audio thread its share goes into the queue;
        // when the queue is full it is dropped there and then (counted in Overflows).
        template <typename T>
        static void Release(boost::shared_ptr<T>& object)
        {
            if (!object)
                return;
            if (!OnAudioThread())
            {
                object.reset();
                return;
            }
            boost::shared_ptr<const void> share(std::move(object));
            HandOver(std::move(share), AEnvelope());
        }

        static void Release(AEnvelope& envelope);

        // Writes the queue's memory once (ARtRing::Touch): made before main, it was
        // write-protected by any fork since. Call before the audio thread starts.
        static void Prepare();

        // Drops every share handed over so far; the number dropped. Any thread but the audio
        // thread.
        static std::size_t Drain();

        // Shares handed over and not yet dropped (approximate while threads work).
        static std::size_t Waiting();
        // Shares the audio thread had to drop itself because the queue was full.
        static uint32_t Overflows();

    private:
        static bool OnAudioThread();
        static void HandOver(boost::shared_ptr<const void>&& object, AEnvelope&& envelope);
    };
}
