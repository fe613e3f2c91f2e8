#pragma once

#include <string>

// The effects mode of one effect bus. So far only the bus switches that work without a
// controller (the firmware's fallback for an effect key pressed alone, its settings and the
// panel); the mode itself, its presets and its screens join this class.
class AEffectsModeController
{
public:
    // Switches the named bus from on to off or back.
    static void ToggleEffectBus(const std::string& busName);
    // Whether the named bus is on.
    static bool IsBusEnabled(const std::string& busName);
};
