#pragma once

#include "firmware/modes/model/pattern/properties/APatternPropertyHandler.h"

// The two fixed tables of property handlers, built once for the whole program: nine of the
// pattern ("Bar Length" ... "Step Div") and eight of a track's Mixx strip ("Level" ...
// "Param2", whose name follows the filter mode set last).
namespace PatternPropertyHandlers
{
    constexpr int kNumHandlers = 9;
    constexpr int kNumMixxHandlers = 8;

    const APatternPropertyHandler* const* PatternTable();
    const APatternPropertyHandler* const* MixxTable();
    const APatternPropertyHandler& SignatureHandler();
    const APatternPropertyHandler& MixxFilterModeHandler();
    APatternPropertyHandler& MixxFilterParamTwoHandler();
}
