/*
 * Supplies the denominator factor table and a default StartBarInMeter that seeks so tick + 1 comes
 * next.
 */
#include "engine/core/engine/AVozozuzuClock.h"

const float AVozozuzuClock::kTickFactors[] = {4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f};

void AVozozuzuClock::StartBarInMeter(int beats, int denominator, int tick)
{
    SetBeatsPerMeasure(beats);
    SetMeterDenominator(denominator);
    Seek(tick + 1);
}
