#pragma once

#include "firmware/core/framework/AProperty.h"

class ASong;

// A song value on the LCD: a property (name, range, units) bound to a getter and a setter of
// the song and to a formatter. Handlers never change after construction; each formats into a
// buffer of its own, which stays valid until that handler formats again.
class ASongPropertyHandler : public AProperty
{
public:
    typedef const char* (*Formatter)(int value, char* buffer, int size);
    typedef int (ASong::*Getter)() const;
    typedef void (ASong::*Setter)(int);

    static constexpr int kBufferSize = 16;

    ASongPropertyHandler(const char* name, int minimum, int maximum, AProperty::PropertyUnits units,
                         Formatter formatter, Getter getter, Setter setter, bool selectable);
    ~ASongPropertyHandler() override;

    virtual int Value(ASong* song) const;
    // The formatter's text for the song's value; "-" when reading or formatting fails.
    virtual const char* FormattedValue(ASong* song) const;
    virtual bool Selectable() const;
    virtual void IncrementByPercentage(ASong* song, float amount) const;
    virtual void IncrementAbsolutely(ASong* song, int step) const;
    // Throw APropertyHandlerException for a null song or a missing getter or setter.
    virtual int CallGetter(ASong* song) const;
    virtual void CallSetter(ASong* song, int value) const;

    // A step (truncated toward zero) when stepwise, otherwise a fraction of the range.
    void SetValue(ASong* song, bool stepwise, float amount) const;

protected:
    const char* Format(int value) const;

    Formatter fFormatter;
    Getter fGetter;
    Setter fSetter;
    bool fSelectable;
    mutable char fBuffer[kBufferSize] = {};
};
