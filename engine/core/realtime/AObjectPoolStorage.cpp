/*
 * Implements the pool storage as one block of equal slots, each a header followed by the object.
 * Free slots are chained through their headers into a lock-free stack whose 64-bit head packs a
 * change tag above the top index. Take first counts the object out in the state word and then pops
 * a slot, while Give pushes the slot back and uncounts it. The top bit of the state word marks
 * abandonment, and whichever of Abandon or the last Returned finds the count at zero with that bit
 * set deletes the storage. Release routes any object by its header: unpooled ones free their own
 * memory and pooled ones go to their owner's Give.
 */
#include "engine/core/realtime/AObjectPoolStorage.h"

#include <new>

namespace D2Urod
{
struct AObjectPoolStorage::Header
{
    AObjectPoolStorage* owner;        // null for an object made with plain new
    std::atomic<int32_t> nextFree;    // free-list link while the slot is free
};

namespace
{
    constexpr std::size_t kAlignment = alignof(std::max_align_t);

    constexpr std::size_t RoundUp(std::size_t size)
    {
        // Rounds up to a multiple of the alignment: with 16, a size of 40 becomes 48 and 48 stays
        // 48.
        return (size + kAlignment - 1) / kAlignment * kAlignment;
    }

    // With 8-byte pointers and a 16-byte max_align_t, the header's 12 bytes round up to 16, so the
    // object after it keeps the strictest alignment.
    constexpr std::size_t kHeaderSize = RoundUp(sizeof(void*) + sizeof(std::atomic<int32_t>));

    uint64_t MakeHead(uint64_t old, int32_t index)
    {
        // The tag in the high half goes up by one on every update, and the index lands in the low
        // half. For example, tag 3 with index 5, updated to index 7, gives tag 4 with index 7. An
        // index of -1 is stored as all ones, and IndexOf turns that back into -1.
        return (((old >> 32) + 1) << 32) | static_cast<uint32_t>(index);
    }

    int32_t IndexOf(uint64_t head)
    {
        return static_cast<int32_t>(static_cast<uint32_t>(head));
    }
}

AObjectPoolStorage* AObjectPoolStorage::Make(short capacity, std::size_t objectSize)
{
    // A negative capacity becomes 0, which gives an empty block, a head of -1 and a refusal for
    // every Take.
    if (capacity < 0)
        capacity = 0;
    // An object of 40 bytes gives a slot of 16 + 48 = 64 bytes.
    const std::size_t slotSize = kHeaderSize + RoundUp(objectSize);
    auto* block = static_cast<unsigned char*>(::operator new(slotSize * static_cast<std::size_t>(capacity)));
    return new AObjectPoolStorage(capacity, slotSize, block);
}

AObjectPoolStorage::AObjectPoolStorage(short capacity, std::size_t slotSize, unsigned char* block)
    : m_pBlock(block)
    , m_nSlotSize(slotSize)
    , m_nCapacity(capacity)
    , m_nFreeHead(MakeHead(0, capacity > 0 ? 0 : -1))
{
    for (int32_t i = 0; i < capacity; ++i)
    {
        auto* header = ::new (SlotAt(i)) Header;
        header->owner = this;
        // Slot i links to i + 1 and the last slot to -1, so the first pops come out in index
        // order.
        header->nextFree.store(i + 1 < capacity ? i + 1 : -1, std::memory_order_relaxed);
    }
}

AObjectPoolStorage::~AObjectPoolStorage()
{
    ::operator delete(m_pBlock);
}

unsigned char* AObjectPoolStorage::SlotAt(int32_t index) const
{
    return m_pBlock + static_cast<std::size_t>(index) * m_nSlotSize;
}

AObjectPoolStorage::Header* AObjectPoolStorage::HeaderAt(int32_t index) const
{
    return reinterpret_cast<Header*>(SlotAt(index));
}

int32_t AObjectPoolStorage::PopFree()
{
    uint64_t head = m_nFreeHead.load(std::memory_order_acquire);
    for (;;)
    {
        const int32_t index = IndexOf(head);
        if (index < 0)
            return -1;
        // A stale read of the link is harmless: the tag makes the exchange fail then.
        const int32_t next = HeaderAt(index)->nextFree.load(std::memory_order_relaxed);
        // On failure compare_exchange_weak reloads head, and the loop retries with the new top.
        if (m_nFreeHead.compare_exchange_weak(head, MakeHead(head, next), std::memory_order_acq_rel,
                                              std::memory_order_acquire))
            return index;
    }
}

void AObjectPoolStorage::PushFree(int32_t index)
{
    Header* header = HeaderAt(index);
    uint64_t head = m_nFreeHead.load(std::memory_order_relaxed);
    for (;;)
    {
        header->nextFree.store(IndexOf(head), std::memory_order_relaxed);
        // The release order makes the link stored just before visible to a popper that acquires
        // this head.
        if (m_nFreeHead.compare_exchange_weak(head, MakeHead(head, index), std::memory_order_release,
                                              std::memory_order_relaxed))
            return;
    }
}

void AObjectPoolStorage::Returned()
{
    const uint32_t before = m_nState.fetch_sub(1, std::memory_order_acq_rel);
    // before is the value prior to the decrement, so abandoned with one out means this return was
    // the last.
    if (before == (kAbandoned | 1u))
        delete this;
}

AObjectPoolStorage::Header* AObjectPoolStorage::HeaderOf(const void* object)
{
    return reinterpret_cast<Header*>(const_cast<unsigned char*>(static_cast<const unsigned char*>(object)) - kHeaderSize);
}

void AObjectPoolStorage::Abandon()
{
    const uint32_t before = m_nState.fetch_or(kAbandoned, std::memory_order_acq_rel);
    // With nothing out the storage goes now; otherwise the last Returned frees it.
    if ((before & kCountMask) == 0)
        delete this;
}

void* AObjectPoolStorage::Take()
{
    // Count the object out first, so an abandoning owner never frees the storage under us.
    uint32_t state = m_nState.load(std::memory_order_acquire);
    do
    {
        // Once the storage is abandoned no new object is counted, so the count can only fall to
        // zero.
        if ((state & kAbandoned) != 0)
        {
            m_nRefused.fetch_add(1, std::memory_order_relaxed);
            return nullptr;
        }
    } while (!m_nState.compare_exchange_weak(state, state + 1, std::memory_order_acq_rel, std::memory_order_acquire));

    const int32_t index = PopFree();
    if (index < 0)
    {
        m_nRefused.fetch_add(1, std::memory_order_relaxed);
        // Gives back the count taken above, which may free an abandoned storage.
        Returned();
        return nullptr;
    }
    return SlotAt(index) + kHeaderSize;
}

void AObjectPoolStorage::Give(void* object)
{
    if (!Has(object))
        return;
    const auto* slot = static_cast<unsigned char*>(object) - kHeaderSize;
    // The slot index comes from the offset: with 64-byte slots, an object at block + 144 has its
    // slot at 128, which is index 2.
    PushFree(static_cast<int32_t>(static_cast<std::size_t>(slot - m_pBlock) / m_nSlotSize));
    Returned();
}

bool AObjectPoolStorage::Has(const void* object) const
{
    const auto* p = static_cast<const unsigned char*>(object);
    const unsigned char* first = m_pBlock + kHeaderSize;
    const unsigned char* end = m_pBlock + static_cast<std::size_t>(m_nCapacity) * m_nSlotSize;
    if (p < first || p >= end)
        return false;
    // Only addresses exactly a header's width into a slot count, so a pointer into the middle of
    // an object is rejected.
    return static_cast<std::size_t>(p - first) % m_nSlotSize == 0;
}

void* AObjectPoolStorage::Store() const
{
    return m_pBlock + kHeaderSize;
}

void* AObjectPoolStorage::End() const
{
    return m_pBlock + static_cast<std::size_t>(m_nCapacity) * m_nSlotSize + kHeaderSize;
}

void* AObjectPoolStorage::AllocateUnpooled(std::size_t size)
{
    auto* memory = static_cast<unsigned char*>(::operator new(kHeaderSize + size));
    auto* header = ::new (memory) Header;
    header->owner = nullptr;
    header->nextFree.store(-1, std::memory_order_relaxed);
    return memory + kHeaderSize;
}

void AObjectPoolStorage::Release(void* object)
{
    if (object == nullptr)
        return;
    Header* header = HeaderOf(object);
    if (header->owner == nullptr)
        ::operator delete(reinterpret_cast<unsigned char*>(header));
    else
        header->owner->Give(object);
}

AObjectPoolStorage* AObjectPoolStorage::StorageOf(const void* object)
{
    return object != nullptr ? HeaderOf(object)->owner : nullptr;
}
}
