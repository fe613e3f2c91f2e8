#pragma once

// Base of every value the user edits on the LCD: a name, an inclusive integer range and the
// units that scale data-wheel steps. Mode property handlers derive from it.
class AProperty
{
public:
    enum PropertyUnits
    {
        kLevelUnits = 0,
        kDecibelUnits = 1,
        kPanUnits = 2,
        kFractionalUnits = 3,
        kSampleFrameUnits = 4,
        kStepUnits = 5,
        kSemitoneUnits = 6
    };

    static constexpr int kNameSize = 24;

    // Copies at most kNameSize - 1 characters of name and terminates it; null gives "".
    AProperty(const char* name, int minimum, int maximum, PropertyUnits units);
    AProperty(const AProperty&) = default;
    AProperty& operator=(const AProperty&) = default;
    virtual ~AProperty();

    virtual int Minimum() const { return fMinimum; }
    virtual int Maximum() const { return fMaximum; }

    // fMaximum - fMinimum.
    int Range() const { return fMaximum - fMinimum; }
    PropertyUnits GetPropertyUnits() const { return fUnits; }

    // Clamps value to Minimum()..Maximum().
    void LimitToRange(int& value) const;
    // delta as a fraction of the range (0 when the range is empty).
    float PercentChange(int delta) const;
    // Where value lies in the range, as a fraction (0 when the range is empty).
    float PercentOfRange(int value) const;
    // Raises a fraction too small to move the value to one unit of the range, keeping its sign.
    float MinimumOffset(float fraction) const;
    // The value at a fraction of the range, rounded to nearest with halves away from zero.
    int Interpolate(float fraction) const;

    // The name shown on the LCD; always terminated.
    char fName[kNameSize];

protected:
    int fMinimum;
    int fMaximum;
    PropertyUnits fUnits;
};

// Clamps a fraction to 0..1; a NaN stays unchanged.
void ClipPercentage(float& fraction);
