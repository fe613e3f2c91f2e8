/*
 * Maps an effect bus's name to the mode kind that edits it by comparing it with each
 * EffectBusNames constant in turn, first match winning; the interface's destructor is also defined
 * here, out of line.
 */
#include "firmware/core/framework/AModeSwitching.h"

#include "firmware/core/events/EffectBusNames.h"

AModeSwitching::~AModeSwitching() = default;

AModeController::MajorMode AModeSwitching::EffectModeForBusName(const std::string& busName)
{
    if (busName == EffectBusNames::kDelay)
        return AModeController::DelayBus;
    if (busName == EffectBusNames::kReverb)
        return AModeController::ReverbBus;
    if (busName == EffectBusNames::kFreak)
        return AModeController::FreakBus;
    if (busName == EffectBusNames::kCompEq)
        return AModeController::CompEqBus;
    return AModeController::NoMode;
}
