#pragma once

#include <map>
#include <mutex>
#include <string>

class ABlinkable;

// The registry that connects LED names ("Play", "pad3", "track5", ...) to the lamps the
// front panel shows. Names no lamp registered are ignored: calls report false.
// The panel registers lamps on the GUI thread while the firmware, timer and GUI threads light
// them, so the name table has a lock; it is not held while a lamp shows its state.
class ALedManager
{
public:
    // A lighting duration at or below this keeps the lamp lit until told otherwise.
    static const long kContinuous = 0;

    ALedManager() = default;
    ALedManager(const ALedManager&) = delete;
    ALedManager& operator=(const ALedManager&) = delete;

    // Adds the lamp under the name; throws ALedIdCollisionException when the name is taken.
    void RegisterLed(const char* name, ABlinkable* lamp);
    // Removes the first entry (in name order) holding the lamp; nothing when it has none.
    void UnregisterLed(const ABlinkable* lamp);

    bool LightLed(const char* name, bool on, int durationMs);
    // Blinks every 250 ms, starting lit; ending a blink leaves the lamp dark.
    bool BlinkLed(const char* name, bool blink);
    bool LedIsLit(const char* name) const;

    void CleanUp() {}

private:
    ABlinkable* Find(const char* name) const;

    mutable std::mutex fLock;
    std::map<std::string, ABlinkable*> fLeds; // guarded by fLock
};
