#pragma once

// A front-panel lamp as the LED registry sees it; the desktop's lit keys implement it.
// The registry calls it from any thread while holding its lock.
class ALamp
{
public:
    virtual ~ALamp() = default;

    // Shine on or off; on with a duration above ALedManager::kContinuous goes dark by itself
    // after that many milliseconds. Stops any blinking.
    virtual void Light(bool on, long durationMs) = 0;
    // Starts (or restarts with the new period) blinking.
    virtual void StartBlinking(unsigned long intervalMs) = 0;
    virtual void StopBlinking() = 0;
    // Shining, blinking or a timed light still pending.
    virtual bool IsLit() const = 0;
};
