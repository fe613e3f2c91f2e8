#include "firmware/modes/effects/AEffectsModeController.h"

#include <map>
#include <mutex>

namespace
{
    // The on/off state of each bus, until the effect manager keeps it.
    std::mutex gBusMutex;
    std::map<std::string, bool>& BusStates()
    {
        static std::map<std::string, bool> states;
        return states;
    }
}

void AEffectsModeController::ToggleEffectBus(const std::string& busName)
{
    const std::lock_guard<std::mutex> lock(gBusMutex);
    bool& on = BusStates()[busName];
    on = !on;
}

bool AEffectsModeController::IsBusEnabled(const std::string& busName)
{
    const std::lock_guard<std::mutex> lock(gBusMutex);
    const auto found = BusStates().find(busName);
    return found != BusStates().end() && found->second;
}
