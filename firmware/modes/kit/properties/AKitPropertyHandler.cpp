/*
 * Holds the shared machinery of the kit handlers. It formats values through a C formatter into a
 * per-call buffer, follows the path from kit and note to instrument, layer and sample, and
 * provides the clamping and exception helpers the subclasses use. The typed Value/SetValue
 * overloads here only throw, so a handler that reaches one it does not override fails with
 * AImplementationException instead of reading the wrong object.
 */
#include "firmware/modes/kit/properties/AKitPropertyHandler.h"

#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/samples/Sample.h"
#include "base/errors/AImplementationException.h"
#include "base/errors/APropertyHandlerException.h"
#include "firmware/modes/model/kit/ADrumkit.h"

#include <cmath>

namespace
{
    // Size of the stack buffer that each Format call hands to the formatter.
    const int kTextSize = 16;
}

AKitPropertyHandler::AKitPropertyHandler(const char* name, int minimum, int maximum, AProperty::PropertyUnits units,
                                         ValueFormatter formatter, bool selectable)
    : AProperty(name, minimum, maximum, units), fSelectable(selectable), fFormatter(formatter)
{
}

AKitPropertyHandler::~AKitPropertyHandler() = default;

std::string AKitPropertyHandler::FormattedValue(ADrumkit* kit, int note, int layer) const
{
    try
    {
        // Any exception from Value, whether for a missing object or an unimplemented accessor,
        // becomes the text "-".
        return Format(Value(kit, note, layer));
    }
    catch (...)
    {
        return "-";
    }
}

float AKitPropertyHandler::Value(const boost::shared_ptr<D2Urod::Instrument>&) const
{
    throw AImplementationException("Subclass must implement");
}

void AKitPropertyHandler::SetValue(const boost::shared_ptr<D2Urod::Instrument>&, float) const
{
    throw AImplementationException("Subclass must implement.");
}

float AKitPropertyHandler::Value(const boost::shared_ptr<D2Urod::InstrumentLayer>&) const
{
    throw AImplementationException("Subclass must implement");
}

void AKitPropertyHandler::SetValue(const boost::shared_ptr<D2Urod::InstrumentLayer>&, float) const
{
    throw AImplementationException("Subclass must implement.");
}

float AKitPropertyHandler::Value(const boost::shared_ptr<D2Urod::Sample>&) const
{
    throw AImplementationException("Subclass must implement");
}

void AKitPropertyHandler::SetValue(const boost::shared_ptr<D2Urod::Sample>&, float) const
{
    throw AImplementationException("Subclass must implement.");
}

bool AKitPropertyHandler::Selectable() const
{
    return fSelectable;
}

void AKitPropertyHandler::SetRange(int minimum, int maximum)
{
    fMinimum = minimum;
    fMaximum = maximum;
}

boost::shared_ptr<D2Urod::Instrument> AKitPropertyHandler::InstrumentAtIndex(ADrumkit* kit, int note) const
{
    // A null kit resolves to an empty pointer, and every later lookup inherits that result.
    if (kit == nullptr)
        return boost::shared_ptr<D2Urod::Instrument>();
    return kit->InstrumentForNote(note, false);
}

boost::shared_ptr<D2Urod::InstrumentLayer> AKitPropertyHandler::LayerAtIndex(ADrumkit* kit, int note, int layer) const
{
    const boost::shared_ptr<D2Urod::Instrument> instrument = InstrumentAtIndex(kit, note);
    // The slot is checked against MAX_LAYERS before get_layer is called, so a negative or
    // too-large layer yields an empty pointer without reaching the instrument.
    if (!instrument || layer < 0 || layer >= D2Urod::Instrument::MAX_LAYERS)
        return boost::shared_ptr<D2Urod::InstrumentLayer>();
    return instrument->get_layer(layer);
}

boost::shared_ptr<D2Urod::Sample> AKitPropertyHandler::LayerSample(ADrumkit* kit, int note, int layer) const
{
    const boost::shared_ptr<D2Urod::InstrumentLayer> slot = LayerAtIndex(kit, note, layer);
    // An empty slot gives an empty pointer without calling get_sample.
    return slot ? slot->get_sample() : boost::shared_ptr<D2Urod::Sample>();
}

std::string AKitPropertyHandler::Format(int value) const
{
    if (fFormatter == nullptr)
        return std::string();
    // The buffer is zeroed before the call. The formatter may return this buffer or text of its
    // own, and a null return becomes an empty string, as a missing formatter does.
    char buffer[kTextSize] = {};
    const char* text = fFormatter(value, buffer, kTextSize);
    return text != nullptr ? std::string(text) : std::string();
}

void AKitPropertyHandler::ThrowMissing()
{
    throw APropertyHandlerException("The requested property object does not exist.");
}

float AKitPropertyHandler::Clipped(float fraction)
{
    // NaN is caught first because every comparison with NaN is false, so a clamp built on
    // comparisons would pass it through. Clipped(NaN) is 0, and Clipped(1.3) is 1.
    if (std::isnan(fraction))
        return 0.0f;
    ClipPercentage(fraction);
    return fraction;
}
