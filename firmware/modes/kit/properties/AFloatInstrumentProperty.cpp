/*
 * Reads and writes one float member of the instrument at a kit note through member pointers. Set
 * and Increment read the current fraction, add to it, clip it and write it back, while the integer
 * Value maps the fraction into the handler's range.
 */
#include "firmware/modes/kit/properties/AFloatInstrumentProperty.h"

#include "engine/model/Instrument.h"

AFloatInstrumentProperty::AFloatInstrumentProperty(const char* name, int minimum, int maximum,
                                                   AProperty::PropertyUnits units, ValueFormatter formatter,
                                                   Setter setter, Getter getter, bool selectable)
    : AKitPropertyHandler(name, minimum, maximum, units, formatter, selectable), fSetter(setter), fGetter(getter)
{
}

void AFloatInstrumentProperty::Set(ADrumkit* kit, int note, int, float amount) const
{
    // The local shared pointer keeps the instrument alive across the read and the write.
    const boost::shared_ptr<D2Urod::Instrument> instrument = InstrumentAtIndex(kit, note);
    SetValue(instrument, Clipped(Value(instrument) + amount));
}

void AFloatInstrumentProperty::Increment(ADrumkit* kit, int note, int, int steps) const
{
    const boost::shared_ptr<D2Urod::Instrument> instrument = InstrumentAtIndex(kit, note);
    // The step count goes through PercentChange before it is added to the fraction.
    SetValue(instrument, Clipped(Value(instrument) + PercentChange(steps)));
}

int AFloatInstrumentProperty::Value(ADrumkit* kit, int note, int) const
{
    // For a range of 0..100, a member at 0.25 shows as 25.
    return Interpolate(Value(InstrumentAtIndex(kit, note)));
}

float AFloatInstrumentProperty::Value(const boost::shared_ptr<D2Urod::Instrument>& instrument) const
{
    return CallGetter(instrument);
}

void AFloatInstrumentProperty::SetValue(const boost::shared_ptr<D2Urod::Instrument>& instrument, float value) const
{
    CallSetter(instrument, value);
}

void AFloatInstrumentProperty::CallSetter(const boost::shared_ptr<D2Urod::Instrument>& instrument, float value) const
{
    // Checked before dereferencing, so ThrowMissing is reached before a missing instrument or
    // member pointer is called through.
    if (!instrument || fSetter == nullptr)
        ThrowMissing();
    ((*instrument).*fSetter)(value);
}

float AFloatInstrumentProperty::CallGetter(const boost::shared_ptr<D2Urod::Instrument>& instrument) const
{
    if (!instrument || fGetter == nullptr)
        ThrowMissing();
    return ((*instrument).*fGetter)();
}
