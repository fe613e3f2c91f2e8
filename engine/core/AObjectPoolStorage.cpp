/*
 * Fixed pool of equal slots in one block, each slot a small header followed by room for one
 * object. The header names the owning storage, or null for an object allocated on the heap, and
 * while the slot is free it links to the next free slot, so Take and Give work in constant time
 * under a recursive lock. Release finds the header in front of any object and returns the object
 * to its pool or to the heap. Abandon lets the storage outlive its owner until the last object
 * comes back, at which point the storage deletes itself.
 */
#include "engine/core/AObjectPoolStorage.h"

#include "engine/core/AScopedLock.h"

#include <new>

namespace D2Urod
{
struct AObjectPoolStorage::Header
{
    AObjectPoolStorage* owner;   // null for an object made with plain new
    short nextFree;              // free-list link while the slot is free
};

namespace
{
    constexpr std::size_t kAlignment = alignof(std::max_align_t);

    constexpr std::size_t RoundUp(std::size_t size)
    {
        // Example: with an alignment of 16, a size of 10 rounds to 16 and a size of 17 rounds to
        // 32.
        return (size + kAlignment - 1) / kAlignment * kAlignment;
    }

    // The header room is rounded up too, so the object behind it keeps the strongest fundamental
    // alignment.
    constexpr std::size_t kHeaderSize = RoundUp(sizeof(void*) + sizeof(short));
}

AObjectPoolStorage* AObjectPoolStorage::Make(short capacity, std::size_t objectSize)
{
    // A negative capacity gives an empty storage, whose free head is -1, so every Take refuses.
    if (capacity < 0)
        capacity = 0;
    const std::size_t slotSize = kHeaderSize + RoundUp(objectSize);
    auto* block = static_cast<unsigned char*>(::operator new(slotSize * static_cast<std::size_t>(capacity)));
    return new AObjectPoolStorage(capacity, slotSize, block);
}

AObjectPoolStorage::AObjectPoolStorage(short capacity, std::size_t slotSize, unsigned char* block)
    : m_lock(PTHREAD_MUTEX_RECURSIVE)
    , m_pBlock(block)
    , m_nSlotSize(slotSize)
    , m_nCapacity(capacity)
    , m_nFreeHead(capacity > 0 ? 0 : -1)
{
    for (short i = 0; i < capacity; ++i)
    {
        auto* header = reinterpret_cast<Header*>(SlotAt(i));
        header->owner = this;
        // Slots start chained in index order; the last one ends the list with -1.
        header->nextFree = (i + 1 < capacity) ? static_cast<short>(i + 1) : static_cast<short>(-1);
    }
}

AObjectPoolStorage::~AObjectPoolStorage()
{
    ::operator delete(m_pBlock);
}

unsigned char* AObjectPoolStorage::SlotAt(short index) const
{
    return m_pBlock + static_cast<std::size_t>(index) * m_nSlotSize;
}

AObjectPoolStorage::Header* AObjectPoolStorage::HeaderOf(const void* object)
{
    return reinterpret_cast<Header*>(const_cast<unsigned char*>(static_cast<const unsigned char*>(object)) - kHeaderSize);
}

void AObjectPoolStorage::Abandon()
{
    bool last = false;
    {
        AScopedLock lock(&m_lock);
        m_bAbandoned = true;
        // The in-use count is read under the same lock that Give decrements it under, so deciding
        // who deletes cannot interleave with the last Give.
        last = m_nInUse.load() == 0;
    }
    if (last)
        delete this;
}

void* AObjectPoolStorage::Take()
{
    AScopedLock lock(&m_lock);
    if (m_nFreeHead < 0 || m_bAbandoned)
    {
        // Refusals, whether from exhaustion or abandonment, are only counted; the caller gets
        // null.
        m_nRefused.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    unsigned char* slot = SlotAt(m_nFreeHead);
    auto* header = reinterpret_cast<Header*>(slot);
    m_nFreeHead = header->nextFree;
    header->owner = this;
    m_nInUse.fetch_add(1);
    return slot + kHeaderSize;
}

void AObjectPoolStorage::Give(void* object)
{
    // A pointer outside the block, or not at an object's start, is ignored and nothing is freed.
    if (!Has(object))
        return;
    bool last = false;
    {
        AScopedLock lock(&m_lock);
        const auto* slot = static_cast<unsigned char*>(object) - kHeaderSize;
        // Example: a slot starting 96 bytes into the block, with 48-byte slots, is index 2; it
        // becomes the new free head.
        const auto index = static_cast<short>(static_cast<std::size_t>(slot - m_pBlock) / m_nSlotSize);
        HeaderOf(object)->nextFree = m_nFreeHead;
        m_nFreeHead = index;
        const short inUse = static_cast<short>(m_nInUse.fetch_sub(1) - 1);
        last = m_bAbandoned && inUse == 0;
    }
    if (last)
        delete this;
}

bool AObjectPoolStorage::Has(const void* object) const
{
    const auto* p = static_cast<const unsigned char*>(object);
    const unsigned char* first = m_pBlock + kHeaderSize;
    const unsigned char* end = m_pBlock + static_cast<std::size_t>(m_nCapacity) * m_nSlotSize;
    if (p < first || p >= end)
        return false;
    // Only addresses exactly kHeaderSize past a slot start pass.
    return static_cast<std::size_t>(p - first) % m_nSlotSize == 0;
}

void* AObjectPoolStorage::Store() const
{
    return m_pBlock + kHeaderSize;
}

void* AObjectPoolStorage::End() const
{
    // One slot stride past the last object, in the same header-offset terms as Store.
    return m_pBlock + static_cast<std::size_t>(m_nCapacity) * m_nSlotSize + kHeaderSize;
}

void* AObjectPoolStorage::AllocateUnpooled(std::size_t size)
{
    // A heap object gets the same header layout with a null owner, which is how Release tells it
    // from a pooled one.
    auto* memory = static_cast<unsigned char*>(::operator new(kHeaderSize + size));
    auto* header = reinterpret_cast<Header*>(memory);
    header->owner = nullptr;
    header->nextFree = -1;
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
