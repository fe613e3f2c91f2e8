/*
 * Maps the nine quantize settings to grid sizes and snaps ticks onto that grid. The grid in ticks
 * is four beats of the clock's ppq divided by the setting's divisions. operator() moves a tick
 * toward its nearer grid point (or always the next one), scaled by strength, and shifts the odd
 * grid points by swing.
 */
#include "firmware/modes/model/pattern/AQuantizer.h"

#include "firmware/midi/ABeatClock.h"

namespace
{
    const int32_t kDivisions[AQuantizer::kNumSettings] = {30000, 4, 8, 12, 16, 24, 32, 48, 64};
    const float kFactors[AQuantizer::kNumSettings] = {0.0f,   1.0f,  0.5f,   0.3333f, 0.25f,
                                                      0.1666f, 0.125f, 0.0833f, 0.0625f};

    bool InScale(int32_t quantization)
    {
        return quantization >= 0 && quantization < AQuantizer::kNumSettings;
    }
}

int32_t AQuantizer::QuantizationDivisions(QuantizeIndex quantization)
{
    return InScale(quantization) ? kDivisions[quantization] : 0;
}

float AQuantizer::QuantizationFactor(int quantization)
{
    return InScale(quantization) ? kFactors[quantization] : 0.0f;
}

int32_t AQuantizer::QuantizationTicks() const
{
    return QuantizationTicks(ABeatClock::Ppq());
}

int32_t AQuantizer::QuantizationTicks(int32_t ppq) const
{
    const int32_t divisions = QuantizationDivisions(fQuantization);
    if (fQuantization == kQuantizeOff || divisions <= 0 || ppq <= 0)
        return 0;
    // At 96 ppq a sixteenth gives 96 * 4 / 16 = 24 ticks; the 64-bit product keeps a large ppq
    // from overflowing before the division.
    return static_cast<int32_t>((static_cast<int64_t>(ppq) * 4) / divisions);
}

int32_t AQuantizer::operator()(int32_t tick, bool next) const
{
    const int32_t grid = QuantizationTicks();
    if (fQuantization == kQuantizeOff || grid <= 0)
        return tick;
    const uint32_t g = static_cast<uint32_t>(grid);
    // r is the distance back to the previous grid point and d the distance forward to the next.
    // With grid 24 and tick 30: r is 6 and d is 18, so at strength 1 the tick moves back to 24.
    const int32_t r = static_cast<int32_t>(static_cast<uint32_t>(tick) % g);
    const int32_t d = grid - r;
    int32_t moved;
    if (!next && r <= d)
        moved = tick - static_cast<int32_t>(static_cast<float>(r) * fStrength);
    else
        moved = tick + static_cast<int32_t>(static_cast<float>(d) * fStrength);
    // A multiple of the grid that is not a multiple of twice the grid is an odd grid point. With
    // grid 24, ticks 24 and 72 get swing and 0 and 48 do not; swing 0.5 adds 12. A tick left off
    // the grid by a strength below 1 gets no swing.
    if (static_cast<uint32_t>(moved) % g == 0 && static_cast<uint32_t>(moved) % (2 * g) != 0)
        moved += static_cast<int32_t>(static_cast<float>(grid / 2) * fSwing);
    return moved;
}
