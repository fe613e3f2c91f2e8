#pragma once

#include <cmath>

namespace D2Urod
{
    // A filter state this close to 0 (about -300 dB) is 0: a decaying tail never falls into
    // denormal numbers, which cost many times the normal time on x86, and never lingers
    // there (a filter fed silence can keep a denormal state forever).
    inline float FlushDenormal(float x)
    {
        return std::fabs(x) < 1e-15f ? 0.0f : x;
    }
}
