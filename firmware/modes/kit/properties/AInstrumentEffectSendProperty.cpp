/*
 * Adjusts one effect send of the instrument at a kit note. The fixed send index is handed to the
 * member getter and setter pointers, and the level is treated as a fraction that is clipped and
 * mapped into the handler's range, as in the other float handlers.
 */
#include "firmware/modes/kit/properties/AInstrumentEffectSendProperty.h"

#include "engine/model/Instrument.h"

AInstrumentEffectSendProperty::AInstrumentEffectSendProperty(const char* name, int minimum, int maximum,
                                                             AProperty::PropertyUnits units,
                                                             ValueFormatter formatter, int send, Setter setter,
                                                             Getter getter, bool selectable)
    : AKitPropertyHandler(name, minimum, maximum, units, formatter, selectable),
      fSetter(setter),
      fGetter(getter),
      fEffectIndex(send)
{
}

void AInstrumentEffectSendProperty::Set(ADrumkit* kit, int note, int, float amount) const
{
    const boost::shared_ptr<D2Urod::Instrument> instrument = InstrumentAtIndex(kit, note);
    // Adds the raw amount to the send's level, clips the result and writes it back to the same
    // send.
    SetValue(instrument, Clipped(Value(instrument) + amount));
}

void AInstrumentEffectSendProperty::Increment(ADrumkit* kit, int note, int, int steps) const
{
    const boost::shared_ptr<D2Urod::Instrument> instrument = InstrumentAtIndex(kit, note);
    // The step count goes through PercentChange before it is added, so Increment shares the
    // clipped path of Set.
    SetValue(instrument, Clipped(Value(instrument) + PercentChange(steps)));
}

int AInstrumentEffectSendProperty::Value(ADrumkit* kit, int note, int) const
{
    return Interpolate(Value(InstrumentAtIndex(kit, note)));
}

float AInstrumentEffectSendProperty::Value(const boost::shared_ptr<D2Urod::Instrument>& instrument) const
{
    if (!instrument || fGetter == nullptr)
        ThrowMissing();
    return ((*instrument).*fGetter)(fEffectIndex);
}

void AInstrumentEffectSendProperty::SetValue(const boost::shared_ptr<D2Urod::Instrument>& instrument,
                                             float value) const
{
    if (!instrument || fSetter == nullptr)
        ThrowMissing();
    ((*instrument).*fSetter)(value, fEffectIndex);
}
