#pragma once

#include "firmware/lcd/screens/AScreenManager.h"

// Holds the screen stack's lock for its scope. The LCD paint draws the top screen under that
// lock, so a screen text changed off the firmware thread (the beat and the play position arrive
// on the port-timer thread) never overlaps the drawing. The frame-buffer lock would do the same
// but comes first in the lock order: a realtime event, offered under the stack's lock, that
// moved the position would then take them in the wrong order.
class ADrawingLock
{
public:
    ADrawingLock();
    ADrawingLock(const ADrawingLock&) = delete;
    ADrawingLock& operator=(const ADrawingLock&) = delete;

private:
    AScreenManager::ScopedLock fLock;
};
