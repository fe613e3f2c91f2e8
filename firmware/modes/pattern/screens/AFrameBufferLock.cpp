/*
 * Locks the firmware's frame buffer on construction and remembers whether a buffer came back. The
 * destructor unlocks only in that case, so locks and unlocks stay paired.
 */
#include "firmware/modes/pattern/screens/AFrameBufferLock.h"

#include "firmware/core/AFirmware.h"

AFrameBufferLock::AFrameBufferLock() : fLocked(AFirmware::getInstance()->LockFrameBuffer() != nullptr)
{
}

AFrameBufferLock::~AFrameBufferLock()
{
    if (fLocked)
        AFirmware::getInstance()->UnlockFrameBuffer();
}
