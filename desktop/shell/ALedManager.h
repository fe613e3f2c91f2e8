#pragma once

// The front panel's LEDs, addressed by name ("pad0" to "pad12", "track1" to "track8",
// "tracks9-16", "thru", the mode names, ...). So far the least form: no LED is registered, so
// every call reports an unknown name and changes nothing. The panel's LEDs join this class.
class ALedManager
{
public:
    // A duration that keeps the LED as set.
    static const int kContinuous = 0;

    ALedManager() = default;
    ALedManager(const ALedManager&) = delete;
    ALedManager& operator=(const ALedManager&) = delete;
    virtual ~ALedManager() = default;

    // Lights or darkens the named LED; with `on` and a duration above kContinuous it goes dark
    // again after that many milliseconds. False when no LED has the name.
    bool LightLed(const char*, bool, int) { return false; }
    // Starts (blinking every 250 ms) or stops blinking. False when no LED has the name.
    bool BlinkLed(const char*, bool) { return false; }
    // True when the LED is lit or blinking; false when no LED has the name.
    bool LedIsLit(const char*) const { return false; }
    // Called at exit before the manager is deleted; does nothing.
    void CleanUp() {}
};
