#pragma once

// Holds the firmware's frame-buffer lock for its scope, so that a screen text changed off the
// firmware thread (the beat and play position arrive on the port-timer thread) never overlaps
// the LCD paint. Without a display nothing paints, and nothing is locked.
class AFrameBufferLock
{
public:
    AFrameBufferLock();
    ~AFrameBufferLock();
    AFrameBufferLock(const AFrameBufferLock&) = delete;
    AFrameBufferLock& operator=(const AFrameBufferLock&) = delete;

private:
    bool fLocked;
};
