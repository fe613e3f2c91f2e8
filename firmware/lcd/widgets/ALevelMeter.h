#pragma once

#include "firmware/lcd/widgets/AScreenWidget.h"

// A stereo level meter of eighteen segments per channel on a decibel scale: a bar growing from
// the bottom for the level and one lit segment for the peak. Segment 0 (top) is red, 1 gold,
// 2 to 5 bright green, the rest cyan. The segments are placed at construction.
class ALevelMeter : public AScreenWidget
{
public:
    static constexpr int kNumSegments = 18;

    ALevelMeter(const ARect& bounds, AScreenWidget* parent);
    ~ALevelMeter() override;

    // Decibels at the bottom and the top of the scale (default -54 and 3); marks nothing dirty.
    void SetDisplayRange(float minimum, float maximum);
    // Linear gains (1.0 is 0 dB), shown at the next drawing.
    void Update(float leftLevel, float rightLevel, float leftPeak, float rightPeak);

    // A gain on the display scale: 0 at the minimum, 1 at the maximum.
    float Scale(float gain) const;

    float LeftLevel() const { return fLeftLevel; }
    float RightLevel() const { return fRightLevel; }
    float LeftPeak() const { return fLeftPeak; }
    float RightPeak() const { return fRightPeak; }
    const ARect& LeftSegment(int index) const { return fLeftSegments[index]; }
    const ARect& RightSegment(int index) const { return fRightSegments[index]; }
    static DisplayColors SegmentColor(int index);
    // The first segment lit for a level or peak, kNumSegments when none is.
    int FirstLitSegment(float scaled) const;

    void Draw(ADisplay& display) override;

private:
    float fLeftLevel = 0.0f;
    float fRightLevel = 0.0f;
    float fLeftPeak = 0.0f;
    float fRightPeak = 0.0f;
    ARect fLeftSegments[kNumSegments];
    ARect fRightSegments[kNumSegments];
    float fDisplayMinimum = -54.0f;
    float fDisplayMaximum = 3.0f;
};
