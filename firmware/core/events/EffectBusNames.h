#pragma once

// The names of the effect buses, as the settings node and the preset files store them.
namespace EffectBusNames
{
    constexpr const char* kDelay = "delay";
    constexpr const char* kReverb = "reverb";
    constexpr const char* kFreak = "freak";
    constexpr const char* kCompEq = "compEq";
}
