/*
 * Keeps a name-to-lamp map under one mutex. Find holds the lock only for the lookup, so the lamp's
 * own Light, blinking and IsLit calls run without it.
 */
#include "desktop/shell/ALedManager.h"

#include "desktop/shell/ABlinkable.h"
#include "firmware/core/ALedIdCollisionException.h"

namespace
{
    const unsigned long kBlinkIntervalMs = 250;
}

void ALedManager::RegisterLed(const char* name, ABlinkable* lamp)
{
    // A null name registers under the empty string, so a second such lamp collides.
    const std::string key = name != nullptr ? name : "";
    const std::lock_guard<std::mutex> guard(fLock);
    if (fLeds.count(key) != 0)
        throw ALedIdCollisionException(key);
    fLeds.emplace(key, lamp);
}

void ALedManager::UnregisterLed(const ABlinkable* lamp)
{
    const std::lock_guard<std::mutex> guard(fLock);
    // Lamps are removed by pointer, so the map is scanned rather than searched by name.
    for (auto it = fLeds.begin(); it != fLeds.end(); ++it)
    {
        if (it->second == lamp)
        {
            fLeds.erase(it);
            return;
        }
    }
}

ABlinkable* ALedManager::Find(const char* name) const
{
    // A null name matches nothing and takes no lock.
    if (name == nullptr)
        return nullptr;
    const std::lock_guard<std::mutex> guard(fLock);
    const auto it = fLeds.find(name);
    return it != fLeds.end() ? it->second : nullptr;
}

bool ALedManager::LightLed(const char* name, bool on, int durationMs)
{
    ABlinkable* lamp = Find(name);
    if (lamp == nullptr)
        return false;
    lamp->Light(on, durationMs);
    return true;
}

bool ALedManager::BlinkLed(const char* name, bool blink)
{
    ABlinkable* lamp = Find(name);
    if (lamp == nullptr)
        return false;
    if (blink)
    {
        // Light comes first because it stops the timer; in the other order the blinking would be
        // cancelled at once.
        lamp->Light(true, kContinuous);
        lamp->StartBlinking(kBlinkIntervalMs);
    }
    else
    {
        // Stopping first keeps a final tick from relighting the lamp before Light turns it off.
        lamp->StopBlinking();
        lamp->Light(false, kContinuous);
    }
    return true;
}

bool ALedManager::LedIsLit(const char* name) const
{
    const ABlinkable* lamp = Find(name);
    return lamp != nullptr && lamp->IsLit();
}
