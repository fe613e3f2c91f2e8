/*
 * Moves a sample's frame position through the sample's getter and setter, computing positions in
 * long long and narrowing them with saturation. Set and Increment read the current frame, add a
 * step and pass the sum to Store. Store saturates the sum to int, lets the limiter pull it inside
 * the bounds taken from the neighbouring handlers, and clamps a negative result to 0 before
 * calling the unsigned setter.
 */
#include "firmware/modes/kit/properties/AKitSamplePointProperty.h"

#include "engine/samples/Sample.h"

#include <climits>
#include <cmath>

namespace
{
    // Saturates rather than wraps: 3,000,000,000 becomes INT_MAX and −3,000,000,000 becomes
    // INT_MIN.
    int ToInt(long long value)
    {
        if (value > INT_MAX)
            return INT_MAX;
        if (value < INT_MIN)
            return INT_MIN;
        return static_cast<int>(value);
    }
}

AKitSamplePointProperty::AKitSamplePointProperty(const char* name, int minimum, int maximum,
                                                 AProperty::PropertyUnits units, ValueFormatter formatter,
                                                 Setter setter, Getter getter, bool selectable,
                                                 const AKitPropertyHandler* lower, bool lowerInclusive,
                                                 const AKitPropertyHandler* upper, bool upperInclusive)
    : AKitPropertyHandler(name, minimum, maximum, units, formatter, selectable),
      APropertyLimiter(lower, lowerInclusive, upper, upperInclusive),
      fSetter(setter),
      fGetter(getter)
{
}

void AKitSamplePointProperty::Store(const boost::shared_ptr<D2Urod::Sample>& sample, long long position,
                                    ADrumkit* kit, int note, int layer) const
{
    int value = ToInt(position);
    LimitToBounds<int>(value, kit, note, layer);
    // Negative values are clamped to 0 before the cast, because converting −5 to unsigned would
    // wrap to a huge frame number.
    SetValue(sample, static_cast<unsigned>(value < 0 ? 0 : value));
}

void AKitSamplePointProperty::Set(ADrumkit* kit, int note, int layer, float amount) const
{
    const boost::shared_ptr<D2Urod::Sample> sample = LayerSample(kit, note, layer);
    const long long current = Value(kit, note, layer);
    // The step is the amount's share of the range, truncated toward zero; with range 1000, an
    // amount of 0.25 gives 250 frames.
    const float scaled = static_cast<float>(Range()) * amount;
    // Bounding the product to ±1e12 before the cast keeps it within long long, and a non-finite
    // product gives 0 instead of an undefined conversion.
    long long step = std::isfinite(scaled) ? static_cast<long long>(std::trunc(std::fmax(-1e12f, std::fmin(1e12f, scaled))))
                                           : 0;
    // A step truncated to 0 still moves one frame. An amount of 0.0004 on range 1000 is 0.4, so
    // the step is +1; −0.0004 gives −1; an amount of exactly 0 moves forward.
    if (step == 0)
        step = amount < 0.0f ? -1 : 1;
    Store(sample, current + step, kit, note, layer);
}

void AKitSamplePointProperty::Increment(ADrumkit* kit, int note, int layer, int steps) const
{
    // A read-only handler returns before resolving the sample, so Increment does nothing even for
    // a missing sample, while Set still throws in that case through Value.
    if (fSetter == nullptr)
        return;
    const boost::shared_ptr<D2Urod::Sample> sample = LayerSample(kit, note, layer);
    if (!sample)
        ThrowMissing();
    Store(sample, static_cast<long long>(Value(kit, note, layer)) + steps, kit, note, layer);
}

int AKitSamplePointProperty::Value(ADrumkit* kit, int note, int layer) const
{
    const boost::shared_ptr<D2Urod::Sample> sample = LayerSample(kit, note, layer);
    if (!sample || fGetter == nullptr)
        ThrowMissing();
    // Frame numbers above INT_MAX read as INT_MAX.
    return ToInt(static_cast<long long>(((*sample).*fGetter)()));
}

float AKitSamplePointProperty::Value(const boost::shared_ptr<D2Urod::Sample>& sample) const
{
    if (!sample || fGetter == nullptr)
        ThrowMissing();
    return static_cast<float>(((*sample).*fGetter)());
}

void AKitSamplePointProperty::SetValue(const boost::shared_ptr<D2Urod::Sample>& sample, unsigned value) const
{
    if (fSetter == nullptr)
        return;
    if (!sample)
        ThrowMissing();
    ((*sample).*fSetter)(value);
}
