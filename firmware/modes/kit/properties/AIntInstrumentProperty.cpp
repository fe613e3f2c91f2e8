/*
 * Adjusts an integer member of the instrument at a kit note. Unlike in the float handlers, Value
 * shows the member as it is and Increment moves it by whole units clamped to the range. Set
 * converts the member to a fraction, moves that fraction and maps it back.
 */
#include "firmware/modes/kit/properties/AIntInstrumentProperty.h"

#include "engine/model/Instrument.h"

AIntInstrumentProperty::AIntInstrumentProperty(const char* name, int minimum, int maximum,
                                               AProperty::PropertyUnits units, ValueFormatter formatter,
                                               Setter setter, Getter getter, bool selectable)
    : AKitPropertyHandler(name, minimum, maximum, units, formatter, selectable), fSetter(setter), fGetter(getter)
{
}

void AIntInstrumentProperty::Set(ADrumkit* kit, int note, int, float amount) const
{
    const boost::shared_ptr<D2Urod::Instrument> instrument = InstrumentAtIndex(kit, note);
    const float step = MinimumOffset(amount);
    // The getter's int comes back as a float and is cut back to an int before PercentOfRange.
    const int current = static_cast<int>(Value(instrument));
    int value = Interpolate(Clipped(PercentOfRange(current) + step));
    // The value is limited again after interpolation so that the written member stays within the
    // handler's range.
    LimitToRange(value);
    SetValue(instrument, value);
}

void AIntInstrumentProperty::Increment(ADrumkit* kit, int note, int, int steps) const
{
    const boost::shared_ptr<D2Urod::Instrument> instrument = InstrumentAtIndex(kit, note);
    // Widened so that adding the steps cannot overflow. For example, with a range of 0..10, a
    // member of 9 and 3 steps the sum is 12, which is written as 10.
    long long value = static_cast<long long>(Value(instrument)) + steps;
    if (value > Maximum())
        value = Maximum();
    if (value < Minimum())
        value = Minimum();
    SetValue(instrument, static_cast<int>(value));
}

int AIntInstrumentProperty::Value(ADrumkit* kit, int note, int) const
{
    return static_cast<int>(Value(InstrumentAtIndex(kit, note)));
}

float AIntInstrumentProperty::Value(const boost::shared_ptr<D2Urod::Instrument>& instrument) const
{
    if (!instrument || fGetter == nullptr)
        ThrowMissing();
    return static_cast<float>(((*instrument).*fGetter)());
}

void AIntInstrumentProperty::SetValue(const boost::shared_ptr<D2Urod::Instrument>& instrument, int value) const
{
    if (!instrument || fSetter == nullptr)
        ThrowMissing();
    ((*instrument).*fSetter)(value);
}
