#include "engine/core/facade/CorePluginMode.h"

#include "engine/prefs/Preferences.h"

#include <atomic>

namespace Core
{
namespace
{
    // Written once at start-up, read from any thread afterwards.
    std::atomic<bool> gPluginMode{true};
}

bool IsPluginMode()
{
    return gPluginMode.load(std::memory_order_acquire);
}

void DisablePluginMode()
{
    D2Urod::Preferences::getInstance()->SetPluginMode(false);
    gPluginMode.store(false, std::memory_order_release);
}
}
