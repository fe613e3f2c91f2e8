#pragma once

#include "firmware/core/framework/AProperty.h"
#include "firmware/core/framework/ValueFormatters.h"

#include <boost/shared_ptr.hpp>

#include <string>

class ADrumkit;
namespace D2Urod
{
    class Instrument;
    class InstrumentLayer;
    class Sample;
}

// Base of the kit property handlers: one object per editable kit value, bound to a field of
// the instrument at a kit note, of one of its layers, of that layer's sample, or holding the
// value itself. Every operation names the kit, the note (pad + 12 × bank) and the layer slot
// (0 to 15) and resolves the object anew.
//
// The handlers are shared by every kit mode and take no lock; FormattedValue returns text of
// its own to every caller, so callers on different threads never share a buffer.
class AKitPropertyHandler : public AProperty
{
public:
    AKitPropertyHandler(const char* name, int minimum, int maximum, AProperty::PropertyUnits units,
                        ValueFormatter formatter, bool selectable);
    ~AKitPropertyHandler() override;

    // Changes the value by a continuous amount (for most handlers a fraction of the range).
    virtual void Set(ADrumkit* kit, int note, int layer, float amount) const = 0;
    // Changes the value by a whole number of units.
    virtual void Increment(ADrumkit* kit, int note, int layer, int steps) const = 0;
    // The value as an integer of the handler's scale; throws APropertyHandlerException when the
    // object it lives in is missing.
    virtual int Value(ADrumkit* kit, int note, int layer) const = 0;
    // The formatter's text of Value; "-" when the value cannot be had.
    virtual std::string FormattedValue(ADrumkit* kit, int note, int layer) const;

    // The typed accessors of the engine-bound handlers; here they throw AImplementationException.
    virtual float Value(const boost::shared_ptr<D2Urod::Instrument>& instrument) const;
    virtual void SetValue(const boost::shared_ptr<D2Urod::Instrument>& instrument, float value) const;
    virtual float Value(const boost::shared_ptr<D2Urod::InstrumentLayer>& layer) const;
    virtual void SetValue(const boost::shared_ptr<D2Urod::InstrumentLayer>& layer, float value) const;
    virtual float Value(const boost::shared_ptr<D2Urod::Sample>& sample) const;
    virtual void SetValue(const boost::shared_ptr<D2Urod::Sample>& sample, float value) const;

    // Whether the soft-key cursor may land on the handler.
    virtual bool Selectable() const;

    // Kit mode sets the ranges of the keyspan, chop and sample-point handlers before use.
    void SetRange(int minimum, int maximum);

    // The instrument, layer and sample addressed; empty when missing. Never throw.
    boost::shared_ptr<D2Urod::Instrument> InstrumentAtIndex(ADrumkit* kit, int note) const;
    boost::shared_ptr<D2Urod::InstrumentLayer> LayerAtIndex(ADrumkit* kit, int note, int layer) const;
    boost::shared_ptr<D2Urod::Sample> LayerSample(ADrumkit* kit, int note, int layer) const;

protected:
    // The formatter's text of a value.
    std::string Format(int value) const;
    // Throws APropertyHandlerException "The requested property object does not exist.".
    [[noreturn]] static void ThrowMissing();
    // A fraction clamped to 0..1; NaN becomes 0.
    static float Clipped(float fraction);

    bool fSelectable;
    ValueFormatter fFormatter;
};
