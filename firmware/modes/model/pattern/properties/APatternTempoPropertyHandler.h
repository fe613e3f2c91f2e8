#pragma once

#include "firmware/modes/model/pattern/properties/APatternPropertyHandler.h"

// The pattern's tempo as a soft key: a float in whole-BPM limits, stepped by fractional BPM
// and shown as "BPM 120.00". Pattern-wide; not selectable.
class APatternTempoPropertyHandler : public APatternPropertyHandler
{
public:
    static constexpr const char* kName = "Tempo";

    APatternTempoPropertyHandler(int minimum, int maximum);
    ~APatternTempoPropertyHandler() override;

    float FloatValue(APattern* pattern) const;
    // Absolute amounts are BPM, passed on unrounded.
    void SetValue(APattern* pattern, int track, bool absolute, float amount, bool broadcast) const override;
    // The tempo truncated.
    int Value(APattern* pattern, int track) const override;
    const char* FormattedValue(APattern* pattern, int track) const override;
    void IncrementByPercentage(APattern* pattern, int track, float fraction, bool broadcast) const override;
    using APatternPropertyHandler::IncrementAbsolutely;
    void IncrementAbsolutely(APattern* pattern, int track, float delta, bool broadcast) const;
};
