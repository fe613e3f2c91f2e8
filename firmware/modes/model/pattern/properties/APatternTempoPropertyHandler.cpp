/*
 * Handles the pattern's tempo as a float, going straight to APattern::Tempo and SetTempo rather
 * than through bound member pointers. The base is built with a null getter, setter and formatter.
 * Value truncates the tempo. Absolute changes are clamped to the whole-BPM limits, and fractional
 * ones move by at least one BPM's share of the range. FormattedValue uses TapTempoFormatter and a
 * file-scope buffer, and falls back to "-" on any error.
 */
#include "firmware/modes/model/pattern/properties/APatternTempoPropertyHandler.h"

#include "base/errors/APropertyHandlerException.h"
#include "firmware/modes/model/pattern/APattern.h"

#include <cmath>

namespace
{
    // One buffer for every tempo handler; the returned text lasts until the next FormattedValue
    // call.
    char sTempoBuffer[16];

    // Throws the same exception as the base CallGetter when the pattern is null.
    APattern& Checked(APattern* pattern)
    {
        if (pattern == nullptr)
            throw APropertyHandlerException("The requested property object does not exist.");
        return *pattern;
    }
}

// No getter or setter is bound; the tempo is read and written only through Tempo and SetTempo.
APatternTempoPropertyHandler::APatternTempoPropertyHandler(int minimum, int maximum)
    : APatternPropertyHandler(kName, minimum, maximum, kFractionalUnits, nullptr, nullptr, nullptr, false)
{
}

APatternTempoPropertyHandler::~APatternTempoPropertyHandler() = default;

float APatternTempoPropertyHandler::FloatValue(APattern* pattern) const
{
    return Checked(pattern).Tempo();
}

int APatternTempoPropertyHandler::Value(APattern* pattern, int) const
{
    // Truncation toward zero: 120.75 BPM reads as 120.
    return static_cast<int>(FloatValue(pattern));
}

void APatternTempoPropertyHandler::SetValue(APattern* pattern, int track, bool absolute, float amount,
                                            bool broadcast) const
{
    if (absolute)
        IncrementAbsolutely(pattern, track, amount, broadcast);
    else
        IncrementByPercentage(pattern, track, amount, broadcast);
}

void APatternTempoPropertyHandler::IncrementAbsolutely(APattern* pattern, int, float delta, bool broadcast) const
{
    // FloatValue throws on a null pattern before SetTempo dereferences it. With limits 30 to 300,
    // 298.5 + 5 = 303.5 is clamped to 300.
    float tempo = FloatValue(pattern) + delta;
    if (tempo > static_cast<float>(Maximum()))
        tempo = static_cast<float>(Maximum());
    else if (tempo < static_cast<float>(Minimum()))
        tempo = static_cast<float>(Minimum());
    pattern->SetTempo(tempo, broadcast);
}

void APatternTempoPropertyHandler::IncrementByPercentage(APattern* pattern, int, float fraction, bool broadcast) const
{
    const float range = static_cast<float>(Maximum() - Minimum());
    const float tempo = FloatValue(pattern);
    // Unlike the base handler, an empty range leaves the tempo untouched.
    if (!(range > 0.0f))
        return;
    // One BPM of the range plus a margin. With limits 30 to 300 the range is 270, so unit ≈ 0.0038
    // and the smallest move is about 1.03 BPM.
    const float unit = 1.0f / range + 0.0001f;
    if (std::fabs(fraction) < unit)
        fraction = fraction < 0.0f ? -unit : unit;
    float p = (tempo - static_cast<float>(Minimum())) / range + fraction;
    ClipPercentage(p);
    // The result is not rounded, so the tempo may stay fractional.
    pattern->SetTempo(p * range + static_cast<float>(Minimum()), broadcast);
}

const char* APatternTempoPropertyHandler::FormattedValue(APattern* pattern, int) const
{
    try
    {
        return TapTempoFormatter(FloatValue(pattern), sTempoBuffer, sizeof sTempoBuffer);
    }
    catch (...)
    {
        // A null pattern shows as "-".
        return "-";
    }
}
