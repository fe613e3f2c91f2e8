/*
 * Maps each TimeSignatureId to its beats per bar and beat-note exponent, through a table in enum
 * order.
 */
#include "firmware/midi/ATimeSignature.h"

namespace
{
    struct Signature
    {
        int32_t beats;
        int32_t beatNote;
    };

    constexpr Signature kSignatures[ATimeSignature::kCount] = {
        {2, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {7, 2}, {6, 3}, {7, 3}, {9, 3}, {12, 3}};
}

// Replacing an out-of-range id here keeps both lookups inside kSignatures.
ATimeSignature::ATimeSignature(TimeSignatureId id)
    : fId(id >= 0 && id < kCount ? id : kFourFour)
{
}

int32_t ATimeSignature::BeatNoteValue() const
{
    return kSignatures[fId].beatNote;
}

int32_t ATimeSignature::MeasureLength() const
{
    return kSignatures[fId].beats;
}
