/*
 * Maps LED names to front-panel lamps under one recursive lock. Lamps are added and removed by
 * name or by pointer, and every light, blink or query looks its lamp up and calls it while still
 * holding that lock. A name that no lamp holds makes each call answer false.
 */
#include "firmware/leds/ALedManager.h"

#include "firmware/leds/ALamp.h"
#include "base/errors/ALedIdCollisionException.h"

namespace
{
    const unsigned long kBlinkIntervalMs = 250;
}

void ALedManager::RegisterLed(const char* name, ALamp* lamp)
{
    // A null name is stored under the empty key, so a second null registration collides with the
    // first.
    const std::string key = name != nullptr ? name : "";
    // The lock covers both the lookup and the insert, so two threads cannot register the same name
    // at once.
    const std::lock_guard<std::recursive_mutex> guard(fLock);
    if (fLeds.count(key) != 0)
        throw ALedIdCollisionException(key);
    fLeds.emplace(key, lamp);
}

void ALedManager::UnregisterLed(const ALamp* lamp)
{
    const std::lock_guard<std::recursive_mutex> guard(fLock);
    // The lookup is by pointer, so it scans every entry in name order and stops at the first
    // match.
    for (auto it = fLeds.begin(); it != fLeds.end(); ++it)
    {
        if (it->second == lamp)
        {
            fLeds.erase(it);
            return;
        }
    }
}

template <class F>
bool ALedManager::WithLamp(const char* name, F f) const
{
    // A null name answers false before the lock is taken.
    if (name == nullptr)
        return false;
    const std::lock_guard<std::recursive_mutex> guard(fLock);
    const auto it = fLeds.find(name);
    if (it == fLeds.end())
        return false;
    f(*it->second);
    return true;
}

bool ALedManager::LightLed(const char* name, bool on, int durationMs)
{
    return WithLamp(name, [&](ALamp& lamp) { lamp.Light(on, durationMs); });
}

bool ALedManager::BlinkLed(const char* name, bool blink)
{
    return WithLamp(name, [&](ALamp& lamp) {
        // The lamp is lit first because Light stops any blinking, and a blink must start from a
        // lit lamp.
        if (blink)
        {
            lamp.Light(true, kContinuous);
            lamp.StartBlinking(kBlinkIntervalMs);
        }
        else
        {
            // Blinking stops first, then the lamp is turned off continuously, so it ends dark.
            lamp.StopBlinking();
            lamp.Light(false, kContinuous);
        }
    });
}

bool ALedManager::LedIsLit(const char* name) const
{
    // Stays false when no lamp has the name.
    bool lit = false;
    WithLamp(name, [&](ALamp& lamp) { lit = lamp.IsLit(); });
    return lit;
}
