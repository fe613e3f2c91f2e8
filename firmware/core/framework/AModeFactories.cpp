/*
 * Registry mapping each MajorMode value from 0 through NoMode to a factory that builds its
 * controller. Set registers a factory, and Make builds from a request by its fMode. Slots start
 * null, Set ignores out-of-range modes, and Get, Has and Make then report none.
 */
#include "firmware/core/framework/AModeFactories.h"

#include <array>

namespace
{
    constexpr size_t kNumKinds = static_cast<size_t>(AModeController::NoMode) + 1;

    std::array<AModeFactories::Factory, kNumKinds>& Table()
    {
        // A function-local static, so the table exists even for Set calls made during static
        // initialisation.
        static std::array<AModeFactories::Factory, kNumKinds> table{};
        return table;
    }

    bool Known(AModeController::MajorMode mode)
    {
        return mode >= 0 && static_cast<size_t>(mode) < kNumKinds;
    }
}

void AModeFactories::Set(AModeController::MajorMode mode, Factory factory)
{
    if (Known(mode))
        Table()[static_cast<size_t>(mode)] = factory;
}

AModeFactories::Factory AModeFactories::Get(AModeController::MajorMode mode)
{
    return Known(mode) ? Table()[static_cast<size_t>(mode)] : nullptr;
}

bool AModeFactories::Has(AModeController::MajorMode mode)
{
    return Get(mode) != nullptr;
}

AModeController* AModeFactories::Make(const AModeRequest& request)
{
    const Factory factory = Get(request.fMode);
    return factory != nullptr ? factory(request) : nullptr;
}
