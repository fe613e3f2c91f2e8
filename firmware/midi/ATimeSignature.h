#pragma once

#include <cstdint>
#include <iterator>

// The ten time signatures the device offers: how many beats a bar has and which note value
// is one beat (as the exponent of ABeatClock: 1 half, 2 quarter, 3 eighth).
class ATimeSignature
{
public:
    enum TimeSignatureId : int32_t
    {
        kTwoTwo = 0,
        kTwoFour = 1,
        kThreeFour = 2,
        kFourFour = 3,
        kFiveFour = 4,
        kSevenFour = 5,
        kSixEight = 6,
        kSevenEight = 7,
        kNineEight = 8,
        kTwelveEight = 9
    };
    static constexpr int32_t kCount = 10;

    // An id outside the table counts as 4/4.
    explicit ATimeSignature(TimeSignatureId id);

    TimeSignatureId Id() const { return fId; }
    // The exponent of the beat's note value.
    int32_t BeatNoteValue() const;
    // Beats per bar.
    int32_t MeasureLength() const;

    // First of the ten names, in signature order.
    static const char* const* NamesStart() { return std::begin(kNames); }
    // One past the last name.
    static const char* const* NamesEnd() { return std::end(kNames); }

private:
    static constexpr const char* kNames[] = {"2/2", "2/4", "3/4", "4/4", "5/4", "7/4", "6/8", "7/8", "9/8", "12/8"};

    TimeSignatureId fId;
};
