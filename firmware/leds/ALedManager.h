#pragma once

#include "firmware/core/events/AInstalled.h"
#include <map>
#include <mutex>
#include <string>

class ALamp;

// The registry that connects LED names ("Play", "pad3", "track5", ...) to the lamps the
// front panel shows. Names no lamp registered are ignored: calls report false.
// The panel registers and removes lamps on the GUI thread while the firmware, timer and GUI
// threads light them. The table's lock is held while a lamp is lit, blinked or asked, so a lamp
// can never be removed (and destroyed) while another thread uses it: keys unregister before they
// are torn down.
class ALedManager : public AInstalled<ALedManager>
{
public:
    // A lighting duration at or below this keeps the lamp lit until told otherwise.
    static const long kContinuous = 0;

    ALedManager() = default;
    ALedManager(const ALedManager&) = delete;
    ALedManager& operator=(const ALedManager&) = delete;

    // Adds the lamp under the name; throws ALedIdCollisionException when the name is taken.
    void RegisterLed(const char* name, ALamp* lamp);
    // Removes the first entry (in name order) holding the lamp; nothing when it has none.
    void UnregisterLed(const ALamp* lamp);

    bool LightLed(const char* name, bool on, int durationMs);
    // Blinks every 250 ms, starting lit; ending a blink leaves the lamp dark.
    bool BlinkLed(const char* name, bool blink);
    bool LedIsLit(const char* name) const;

    void CleanUp() {}

private:
    // Runs f on the named lamp under the lock; false when no lamp has the name.
    template <class F>
    bool WithLamp(const char* name, F f) const;

    // Recursive: a lamp's state change may ask the registry again on the same thread.
    mutable std::recursive_mutex fLock;
    std::map<std::string, ALamp*> fLeds; // guarded by fLock
};
