#include "engine/core/realtime/ARtReleaseQueue.h"

#include "engine/core/realtime/ARtRing.h"
#include "engine/core/realtime/ARtWakeup.h"
#include "engine/core/engine/AudioEngine.h"

#include <atomic>
#include <mutex>

namespace D2Urod
{
namespace
{
    struct Released
    {
        boost::shared_ptr<const void> object;
        AEnvelope envelope;
    };

    // Made before main runs, so the audio thread never builds it, and never destroyed: an
    // engine's worker that still drains while the program exits finds it whole. What is left
    // in it at exit is let go with the process.
    ARtRing<Released, ARtReleaseQueue::kCapacity>& gQueue = *new ARtRing<Released, ARtReleaseQueue::kCapacity>();
    std::atomic<uint32_t> gOverflows{0};
    std::atomic<std::size_t> gHandedOver{0};
    std::atomic<std::size_t> gDropped{0};
    // Drain may be called from several threads; one drains at a time.
    std::mutex gDrainMutex;
}

bool ARtReleaseQueue::OnAudioThread()
{
    return AudioEngine::IsAudioThread();
}

void ARtReleaseQueue::Release(AEnvelope& envelope)
{
    if (envelope.IsEmpty())
        return;
    if (!OnAudioThread())
    {
        envelope = AEnvelope();
        return;
    }
    HandOver(boost::shared_ptr<const void>(), std::move(envelope));
    envelope = AEnvelope();
}

void ARtReleaseQueue::HandOver(boost::shared_ptr<const void>&& object, AEnvelope&& envelope)
{
    Released item;
    item.object = std::move(object);
    item.envelope = std::move(envelope);
    if (gQueue.TryPush(std::move(item)))
    {
        gHandedOver.fetch_add(1, std::memory_order_relaxed);
        ARtWakeup::Worker().Wake();
        return;
    }
    // Full: the share goes here (item's destructor), which the count reports.
    gOverflows.fetch_add(1, std::memory_order_relaxed);
}

void ARtReleaseQueue::Prepare()
{
    gQueue.Touch();
}

std::size_t ARtReleaseQueue::Drain()
{
    std::lock_guard<std::mutex> guard(gDrainMutex);
    std::size_t count = 0;
    Released item;
    while (gQueue.TryPop(item))
    {
        item.object.reset();
        item.envelope = AEnvelope();
        ++count;
    }
    gDropped.fetch_add(count, std::memory_order_relaxed);
    return count;
}

std::size_t ARtReleaseQueue::Waiting()
{
    const std::size_t handed = gHandedOver.load(std::memory_order_relaxed);
    const std::size_t dropped = gDropped.load(std::memory_order_relaxed);
    return handed > dropped ? handed - dropped : 0;
}

uint32_t ARtReleaseQueue::Overflows()
{
    return gOverflows.load(std::memory_order_relaxed);
}
}
