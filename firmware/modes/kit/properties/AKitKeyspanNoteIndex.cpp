/*
 * Keeps a keyspan note in an atomic inside the handler, so every edit path loads fValue, computes
 * a new value and stores it. Set moves by a fraction via Moved, Increment moves by whole notes,
 * SetValue accepts only in-range values, and FormattedValue shows NoteName of the stored note.
 */
#include "firmware/modes/kit/properties/AKitKeyspanNoteIndex.h"

AKitKeyspanNoteIndex::AKitKeyspanNoteIndex(const char* name, ValueFormatter formatter, bool selectable)
    : AKitPropertyHandler(name, 0, 0, AProperty::kSemitoneUnits, formatter, selectable)
{
}

int AKitKeyspanNoteIndex::Moved(float amount) const
{
    int value = fValue.load();
    // A range of one value has no fraction to move by: the value is that one value.
    if (Range() <= 0)
        return Minimum();
    // The fraction is shifted by MinimumOffset's step and clamped to 0..1, then mapped back to a
    // note and held in the range.
    const float fraction = Clipped(PercentOfRange(value) + MinimumOffset(amount));
    value = Interpolate(fraction);
    LimitToRange(value);
    return value;
}

void AKitKeyspanNoteIndex::Set(ADrumkit*, int, int, float amount) const
{
    fValue.store(Moved(amount));
}

void AKitKeyspanNoteIndex::Increment(ADrumkit*, int, int, int steps) const
{
    // The sum is taken in long long so that a large step count cannot overflow before the clamp;
    // with range 36..96, 95 + 4 stores 96.
    long long value = static_cast<long long>(fValue.load()) + steps;
    if (value > Maximum())
        value = Maximum();
    if (value < Minimum())
        value = Minimum();
    fValue.store(static_cast<int>(value));
}

int AKitKeyspanNoteIndex::Value(ADrumkit*, int, int) const
{
    return fValue.load();
}

std::string AKitKeyspanNoteIndex::FormattedValue(ADrumkit*, int, int) const
{
    return NoteName(fValue.load());
}

bool AKitKeyspanNoteIndex::SetValue(int value)
{
    if (value < Minimum() || value > Maximum())
        return false;
    fValue.store(value);
    return true;
}

std::string AKitKeyspanNoteIndex::NoteName(int note)
{
    // note % 12 picks the pitch name and note / 12 the octave: 36 gives index 0 and octave 3, and
    // 13 gives index 1 and octave 1. A null name leaves only the octave digits.
    const char* name = PadIndexFormatter(note % 12, nullptr, 0);
    return std::string(name != nullptr ? name : "") + std::to_string(note / 12);
}
