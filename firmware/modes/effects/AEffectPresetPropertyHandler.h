#pragma once

#include "firmware/core/framework/AProperty.h"

#include <string>

namespace EffectsApi
{
    class AEffectProperty;
}

// One editable value of an effect preset as a soft key shows it: an integer or toggle control
// port of a running effect, read and written straight through the effect manager's property,
// so every change is heard at once. Its range is the port's limits truncated to integers; its
// units are whole steps. The continuous, tempo-sync and value-less kinds derive from it.
//
// Threads: the firmware event thread. Each handler formats its text into a buffer of its own.
class AEffectPresetPropertyHandler : public AProperty
{
public:
    static constexpr int kTextSize = 16;

    // Over a port of the named effect; the property stays the effect manager's.
    AEffectPresetPropertyHandler(EffectsApi::AEffectProperty* property, const std::string& effectName,
                                 bool selectable);
    // Without a property: it reads 0, ignores writes and belongs to the effect "N/A".
    AEffectPresetPropertyHandler(const char* name, int minimum, int maximum, PropertyUnits units, bool selectable);
    // Shares the property.
    AEffectPresetPropertyHandler(const AEffectPresetPropertyHandler& other);
    AEffectPresetPropertyHandler& operator=(const AEffectPresetPropertyHandler&) = delete;
    ~AEffectPresetPropertyHandler() override;

    // absolute: `amount` whole steps; otherwise `amount` as a share of the range, at least one
    // step. A toggle flips for any step but 0.
    virtual void SetValue(bool absolute, float amount) const;
    // The property's value; 0 without one.
    virtual float Value() const;
    // The value's text, valid until this handler formats again; "-" when it cannot be read.
    virtual const char* FormattedValue() const;
    // The size of one tenth of the range for the continuous kinds; 1 here.
    virtual float Scale() const;
    virtual bool IsTempoSyncable() const;
    virtual void SyncValueToTempo(float tempo) const;
    virtual bool Selectable() const;

    void IncrementByPercentage(float fraction) const;
    void IncrementAbsolutely(int steps) const;

    // Where the value lies in the handler's range, 0 to 1. A port whose limits lie within one
    // unit (an integer range of 0) is measured on its own limits; 0 without a property.
    float PositionInRange() const;

    EffectsApi::AEffectProperty* Property() const { return fProperty; }
    const std::string& EffectName() const { return fEffectName; }

protected:
    char* TextBuffer() const { return fText; }

    EffectsApi::AEffectProperty* fProperty;
    bool fSelectable;
    std::string fEffectName;

private:
    mutable char fText[kTextSize];
};
