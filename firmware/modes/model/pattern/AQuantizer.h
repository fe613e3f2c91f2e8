#pragma once

#include <cstdint>

// The quantize scale: 0 off, then 1/4, 1/8, 1/12, 1/16, 1/24, 1/32, 1/48, 1/64.
enum QuantizeIndex : int32_t
{
    kQuantizeOff = 0,
    kQuantizeQuarter = 1,
    kQuantizeEighth = 2,
    kQuantizeTwelfth = 3,
    kQuantizeSixteenth = 4,
    kQuantizeTwentyFourth = 5,
    kQuantizeThirtySecond = 6,
    kQuantizeFortyEighth = 7,
    kQuantizeSixtyFourth = 8
};

// Moves a tick toward the grid of a quantize setting at the beat clock's resolution, by a
// strength (1: all the way), adding swing to the odd grid points counted from tick 0.
// A value; no lock. Settings outside 0 to 8 count as off, and so does a grid of no tick.
class AQuantizer
{
public:
    static constexpr int32_t kNumSettings = 9;

    AQuantizer() = default;
    AQuantizer(QuantizeIndex quantization, float strength, float swing)
        : fQuantization(quantization), fStrength(strength), fSwing(swing)
    {
    }

    QuantizeIndex Quantization() const { return fQuantization; }
    void SetQuantization(QuantizeIndex quantization) { fQuantization = quantization; }
    float Strength() const { return fStrength; }
    void SetStrength(float strength) { fStrength = strength; }
    float Swing() const { return fSwing; }
    void SetSwing(float swing) { fSwing = swing; }

    // Divisions of a whole note (30000 for off); 0 outside the scale.
    static int32_t QuantizationDivisions(QuantizeIndex quantization);
    // The grid as a fraction of a quarter note (0 for off and outside the scale).
    static float QuantizationFactor(int quantization);
    // The grid in ticks at the beat clock's resolution; 0 for off.
    int32_t QuantizationTicks() const;
    // The same at a given resolution.
    int32_t QuantizationTicks(int32_t ppq) const;

    // The quantized tick; `next` always moves forward to the next grid point.
    int32_t operator()(int32_t tick, bool next) const;

private:
    QuantizeIndex fQuantization = kQuantizeSixteenth;
    float fStrength = 1.0f;
    float fSwing = 0.0f;
};
