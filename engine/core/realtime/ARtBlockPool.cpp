#include "engine/core/realtime/ARtBlockPool.h"

#include "engine/core/realtime/ARtPrefault.h"

#include <atomic>

namespace D2Urod
{
namespace
{
    // Zero-initialised static storage: the free list needs no set-up. A block's link holds
    // the index of the next free block exclusive-or'ed with its own index + 1, so a link of
    // 0 means "the following block", and the head (index, tag) starts at block 0.
    alignas(ARtBlockPool::kBlockSize) unsigned char gBlocks[ARtBlockPool::kBlockCount][ARtBlockPool::kBlockSize];
    std::atomic<uint32_t> gLinks[ARtBlockPool::kBlockCount];
    // Low half: index of the first free block (kBlockCount or more: none); high half: a tag
    // that changes with every update, so a stale head never wins a compare-and-swap.
    std::atomic<uint64_t> gHead{0};
    std::atomic<uint32_t> gInUse{0};
    std::atomic<uint32_t> gRefused{0};

    uint64_t MakeHead(uint64_t old, uint32_t index)
    {
        return (((old >> 32) + 1) << 32) | index;
    }

    uint32_t NextOf(uint32_t index)
    {
        return gLinks[index].load(std::memory_order_relaxed) ^ (index + 1);
    }

    void SetNext(uint32_t index, uint32_t next)
    {
        gLinks[index].store(next ^ (index + 1), std::memory_order_relaxed);
    }
}

void* ARtBlockPool::Take(std::size_t size)
{
    if (size > kBlockSize)
    {
        gRefused.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    uint64_t head = gHead.load(std::memory_order_acquire);
    for (;;)
    {
        const auto index = static_cast<uint32_t>(head);
        if (index >= kBlockCount)
        {
            gRefused.fetch_add(1, std::memory_order_relaxed);
            return nullptr;
        }
        const uint64_t next = MakeHead(head, NextOf(index));
        if (gHead.compare_exchange_weak(head, next, std::memory_order_acq_rel, std::memory_order_acquire))
        {
            gInUse.fetch_add(1, std::memory_order_relaxed);
            return gBlocks[index];
        }
    }
}

void ARtBlockPool::Give(void* block)
{
    if (!Has(block))
        return;
    const auto index = static_cast<uint32_t>((static_cast<unsigned char*>(block) - gBlocks[0]) / kBlockSize);
    uint64_t head = gHead.load(std::memory_order_relaxed);
    for (;;)
    {
        SetNext(index, static_cast<uint32_t>(head));
        if (gHead.compare_exchange_weak(head, MakeHead(head, index), std::memory_order_release,
                                        std::memory_order_relaxed))
            break;
    }
    gInUse.fetch_sub(1, std::memory_order_relaxed);
}

bool ARtBlockPool::Has(const void* block)
{
    const auto* p = static_cast<const unsigned char*>(block);
    const unsigned char* first = gBlocks[0];
    if (p < first || p >= first + sizeof gBlocks)
        return false;
    return static_cast<std::size_t>(p - first) % kBlockSize == 0;
}

void ARtBlockPool::Prepare()
{
    ARtPrefault(gBlocks, sizeof gBlocks);
    ARtPrefault(gLinks, sizeof gLinks);
    ARtPrefault(&gHead, sizeof gHead);
    ARtPrefault(&gInUse, sizeof gInUse);
    ARtPrefault(&gRefused, sizeof gRefused);
}

uint32_t ARtBlockPool::InUse()
{
    return gInUse.load(std::memory_order_relaxed);
}

uint32_t ARtBlockPool::Refused()
{
    return gRefused.load(std::memory_order_relaxed);
}
}
