/*
 * Connects song values to the LCD. Reads call the member-pointer getter, and writes either add a
 * clamped step or move by a fraction of the AProperty range before calling the setter. Display
 * text comes from the formatter, written into the handler's own buffer.
 */
#include "firmware/modes/song/properties/ASongPropertyHandler.h"

#include "base/errors/APropertyHandlerException.h"
#include "base/util/Utility.h"
#include "firmware/modes/model/song/ASong.h"

namespace
{
    const char* const kMissingObject = "The requested property object does not exist.";
}

ASongPropertyHandler::ASongPropertyHandler(const char* name, int minimum, int maximum, AProperty::PropertyUnits units,
                                           Formatter formatter, Getter getter, Setter setter, bool selectable)
    : AProperty(name, minimum, maximum, units),
      fFormatter(formatter),
      fGetter(getter),
      fSetter(setter),
      fSelectable(selectable)
{
}

ASongPropertyHandler::~ASongPropertyHandler() = default;

int ASongPropertyHandler::Value(ASong* song) const
{
    return CallGetter(song);
}

const char* ASongPropertyHandler::Format(int value) const
{
    // The buffer is cleared first, so a missing formatter yields "". The last byte is forced to a
    // terminator after formatting, and a formatter may return other text, with null becoming "".
    fBuffer[0] = '\0';
    if (fFormatter == nullptr)
        return fBuffer;
    const char* text = fFormatter(value, fBuffer, kBufferSize);
    fBuffer[kBufferSize - 1] = '\0';
    return text != nullptr ? text : "";
}

const char* ASongPropertyHandler::FormattedValue(ASong* song) const
{
    try
    {
        // Any exception from the getter or the formatter shows as "-" instead of reaching the
        // screen.
        return Format(Value(song));
    }
    catch (...)
    {
        return "-";
    }
}

bool ASongPropertyHandler::Selectable() const
{
    return fSelectable;
}

void ASongPropertyHandler::SetValue(ASong* song, bool stepwise, float amount) const
{
    if (stepwise)
        IncrementAbsolutely(song, Utility::SaturatedInt(amount));
    else
        IncrementByPercentage(song, amount);
}

void ASongPropertyHandler::IncrementAbsolutely(ASong* song, int step) const
{
    // The sum saturates instead of overflowing and is then limited to the range. For example, a
    // value of 120 plus a step of 20 with a maximum of 127 gives 140, which becomes 127.
    int value = Utility::SaturatedSum(CallGetter(song), step);
    LimitToRange(value);
    CallSetter(song, value);
}

void ASongPropertyHandler::IncrementByPercentage(ASong* song, float amount) const
{
    // The value's position in the range is offset by the amount, clipped, then mapped back into
    // the range before the setter sees it.
    float fraction = PercentOfRange(Value(song)) + MinimumOffset(amount);
    ClipPercentage(fraction);
    CallSetter(song, Interpolate(fraction));
}

int ASongPropertyHandler::CallGetter(ASong* song) const
{
    // Throws APropertyHandlerException for a null song or a missing getter, so handlers without a
    // getter cannot be read.
    if (song == nullptr || fGetter == nullptr)
        throw APropertyHandlerException(kMissingObject);
    return (song->*fGetter)();
}

void ASongPropertyHandler::CallSetter(ASong* song, int value) const
{
    if (song == nullptr || fSetter == nullptr)
        throw APropertyHandlerException(kMissingObject);
    (song->*fSetter)(value);
}
