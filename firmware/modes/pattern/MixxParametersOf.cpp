/*
 * Copies a Mixx strip's normalized level, pan, sends and filter mode, plus its first two filter
 * parameters, into the engine's parameter struct.
 */
#include "firmware/modes/pattern/MixxParametersOf.h"

#include "firmware/modes/model/pattern/AMixx.h"

Core::MixxParameters MixxParametersOf(const AMixx& strip)
{
    Core::MixxParameters parameters;
    parameters.level = strip.NormalizedLevel();
    parameters.pan = strip.NormalizedPan();
    parameters.freakSend = strip.NormalizedFreakSend();
    parameters.delaySend = strip.NormalizedDelaySend();
    parameters.verbSend = strip.NormalizedVerbSend();
    parameters.filterMode = strip.FilterMode();
    for (int i = 0; i < 2; ++i)
        parameters.filterParams[i] = static_cast<float>(strip.FilterParam(i).second) / 127.0f;
    return parameters;
}
