/*
 * Implements the field-handler template for instrument and layer fields. Every operation first
 * resolves the owning object with ObjectAt, then branches at compile time on the field type. A
 * float field moves as a fraction clamped to 0..1, and an integer field as a whole value clamped
 * to Minimum..Maximum. All reads and writes end in CallGetter and CallSetter, which are virtual,
 * so a subclass can add effects to a write.
 */
#include "firmware/modes/kit/properties/AKitFieldProperty.h"

#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"

#include <type_traits>

// The members are defined here rather than in the header, so only the Object/Field pairs
// explicitly instantiated at the end of this file can be linked.
template <class Object, class Field>
AKitFieldProperty<Object, Field>::AKitFieldProperty(const char* name, int minimum, int maximum,
                                                    AProperty::PropertyUnits units, ValueFormatter formatter,
                                                    Setter setter, Getter getter, bool selectable)
    : AKitPropertyHandler(name, minimum, maximum, units, formatter, selectable), fSetter(setter), fGetter(getter)
{
}

template <class Object, class Field>
boost::shared_ptr<Object> AKitFieldProperty<Object, Field>::ObjectAt(ADrumkit* kit, int note, int layer) const
{
    // if constexpr keeps the unused branch from being instantiated, so an Instrument handler never
    // calls LayerAtIndex and drops the layer argument.
    if constexpr (std::is_same<Object, D2Urod::Instrument>::value)
    {
        (void)layer;
        return InstrumentAtIndex(kit, note);
    }
    else
    {
        return LayerAtIndex(kit, note, layer);
    }
}

template <class Object, class Field>
void AKitFieldProperty<Object, Field>::Set(ADrumkit* kit, int note, int layer, float amount) const
{
    const boost::shared_ptr<Object> object = ObjectAt(kit, note, layer);
    if constexpr (std::is_same<Field, float>::value)
    {
        // A float field takes the amount as a direct change of the fraction, with no minimum step:
        // 0.4 + 0.25 gives 0.65, and 0.9 + 0.3 is clamped to 1.
        CallSetter(object, Clipped(CallGetter(object) + amount));
    }
    else
    {
        // An integer field becomes its fraction of the range, is shifted by MinimumOffset's step
        // and clamped, and is then mapped back to an integer and limited to the range.
        const float step = MinimumOffset(amount);
        const int current = static_cast<int>(Value(object));
        int value = Interpolate(Clipped(PercentOfRange(current) + step));
        LimitToRange(value);
        CallSetter(object, value);
    }
}

template <class Object, class Field>
void AKitFieldProperty<Object, Field>::Increment(ADrumkit* kit, int note, int layer, int steps) const
{
    const boost::shared_ptr<Object> object = ObjectAt(kit, note, layer);
    if constexpr (std::is_same<Field, float>::value)
    {
        // For a float field, PercentChange turns the step count into a fraction before the add, so
        // steps stay within 0..1.
        CallSetter(object, Clipped(CallGetter(object) + PercentChange(steps)));
    }
    else
    {
        // The sum is taken in long long so it cannot overflow before the clamp to
        // Minimum..Maximum.
        long long value = static_cast<long long>(Value(object)) + steps;
        if (value > Maximum())
            value = Maximum();
        if (value < Minimum())
            value = Minimum();
        CallSetter(object, static_cast<int>(value));
    }
}

template <class Object, class Field>
int AKitFieldProperty<Object, Field>::Value(ADrumkit* kit, int note, int layer) const
{
    const boost::shared_ptr<Object> object = ObjectAt(kit, note, layer);
    if constexpr (std::is_same<Field, float>::value)
    {
        // Only a missing layer shows 0. A missing instrument still reaches CallGetter and throws,
        // which FormattedValue turns into "-".
        if (std::is_same<Object, D2Urod::InstrumentLayer>::value && !object)
            return 0;
        return Interpolate(Value(object));
    }
    else
    {
        return static_cast<int>(Value(object));
    }
}

template <class Object, class Field>
float AKitFieldProperty<Object, Field>::Value(const boost::shared_ptr<Object>& object) const
{
    return static_cast<float>(CallGetter(object));
}

template <class Object, class Field>
void AKitFieldProperty<Object, Field>::CallSetter(const boost::shared_ptr<Object>& object, Field value) const
{
    if (!object || fSetter == nullptr)
        ThrowMissing();
    ((*object).*fSetter)(value);
}

template <class Object, class Field>
Field AKitFieldProperty<Object, Field>::CallGetter(const boost::shared_ptr<Object>& object) const
{
    if (!object || fGetter == nullptr)
        ThrowMissing();
    return ((*object).*fGetter)();
}

// The four fields the kit's handlers use.
template class AKitFieldProperty<D2Urod::Instrument, float>;
template class AKitFieldProperty<D2Urod::Instrument, int>;
template class AKitFieldProperty<D2Urod::InstrumentLayer, float>;
template class AKitFieldProperty<D2Urod::InstrumentLayer, int>;
