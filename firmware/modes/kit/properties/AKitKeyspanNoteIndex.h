#pragma once

#include "firmware/modes/kit/properties/AKitPropertyHandler.h"

#include <atomic>

// The start or end note of a key span, held in the handler itself; the kit, note and layer
// arguments are ignored. The value stays within the range kit mode sets; its text is the note
// name and octave ("C3" for note 36).
class AKitKeyspanNoteIndex : public AKitPropertyHandler
{
public:
    AKitKeyspanNoteIndex(const char* name, ValueFormatter formatter, bool selectable);

    using AKitPropertyHandler::Value;
    // Moves by the amount as a fraction of the range, at least one note (upwards for 0).
    void Set(ADrumkit* kit, int note, int layer, float amount) const override;
    void Increment(ADrumkit* kit, int note, int layer, int steps) const override;
    int Value(ADrumkit* kit, int note, int layer) const override;
    std::string FormattedValue(ADrumkit* kit, int note, int layer) const override;

    int GetValue() const { return fValue.load(); }
    // Stores a value within the range and answers true; otherwise keeps the value, false.
    bool SetValue(int value);

    // The name and octave of a note: "C0" for 0, "C#1" for 13.
    static std::string NoteName(int note);

protected:
    // The value moved by a fraction of the range, at least one unit, within the range.
    int Moved(float amount) const;

    mutable std::atomic<int> fValue{0};
};
