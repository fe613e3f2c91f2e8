/*
 * Gives ARtIntMessage its value constructor and sends its new and delete through
 * AObjectPoolStorage.
 */
#include "engine/core/realtime/ARtIntMessage.h"

#include <cstdint>

namespace D2Urod
{
// The value is narrowed to 32 bits.
ARtIntMessage::ARtIntMessage(long value)
    : AIntMessage(static_cast<int32_t>(value))
{
}

ARtIntMessage::~ARtIntMessage() = default;

void* ARtIntMessage::operator new(std::size_t size)
{
    return AObjectPoolStorage::AllocateUnpooled(size);
}

void ARtIntMessage::operator delete(void* object)
{
    // Release decides from the address whether the storage goes to a pool or to the heap.
    AObjectPoolStorage::Release(object);
}
}
