/*
 * Converts linear gains into positions on a decibel scale and paints two columns of segments from
 * them. Update stores the four scaled values and marks the meter dirty. Draw then frames every
 * segment and, for each channel, fills every segment from the level's first lit one down to the
 * bottom, plus the single segment that holds the peak.
 */
#include "firmware/lcd/widgets/ALevelMeter.h"

#include <algorithm>
#include <cmath>

#include "base/util/Utility.h"
#include "firmware/lcd/display/ADisplay.h"

ALevelMeter::ALevelMeter(const ARect& bounds, AScreenWidget* parent)
    : AScreenWidget(bounds, parent, kDisplayColorNavy, kDisplayColorBlack, kDisplayColorWhite)
{
    // One pixel of margin on each side and between the two columns; the height leaves 19 pixels
    // for the 17 one-pixel gaps and the two margins. Example: bounds 21 x 163 give columns 9 wide
    // and segments 8 high at a 9-pixel pitch, with tops from Top()+1 to Top()+154.
    const int width = (bounds.Width() - 3) / 2;
    const int height = (bounds.Height() - 19) / kNumSegments;
    for (int i = 0; i < kNumSegments; ++i)
    {
        const int y = bounds.Top() + 1 + i * (height + 1);
        fLeftSegments[i] = ARect(bounds.Left() + 1, y, width, height);
        fRightSegments[i] = ARect(bounds.Left() + 1 + width + 1, y, width, height);
    }
}

ALevelMeter::~ALevelMeter() = default;

void ALevelMeter::SetDisplayRange(float minimum, float maximum)
{
    fDisplayMinimum = minimum;
    fDisplayMaximum = maximum;
}

float ALevelMeter::Scale(float gain) const
{
    float decibels = Utility::LinearGainToDecibels(gain);
    // A NaN result counts as the bottom of the scale.
    if (std::isnan(decibels))
        decibels = fDisplayMinimum;
    decibels = std::max(fDisplayMinimum, std::min(fDisplayMaximum, decibels));
    // The scale spans the range in whole decibels; a range narrower than 1 dB uses its
    // exact width, and an empty range shows nothing.
    float width = std::fabs(std::trunc(fDisplayMaximum - fDisplayMinimum));
    if (width == 0.0f)
        width = std::fabs(fDisplayMaximum - fDisplayMinimum);
    if (!(width > 0.0f))
        return 0.0f;
    // Example: with -54 to 3 dB the width is 57, so a gain of 1.0 (0 dB) maps to 54 / 57, about
    // 0.95.
    return (decibels - fDisplayMinimum) / width;
}

void ALevelMeter::Update(float leftLevel, float rightLevel, float leftPeak, float rightPeak)
{
    fLeftLevel = Scale(leftLevel);
    fRightLevel = Scale(rightLevel);
    fLeftPeak = Scale(leftPeak);
    fRightPeak = Scale(rightPeak);
    SetDirty();
}

DisplayColors ALevelMeter::SegmentColor(int index)
{
    if (index == 0)
        return kDisplayColorRed;
    if (index == 1)
        return kDisplayColorGold;
    if (index <= 5)
        return kDisplayColorBrightGreen;
    return kDisplayColorCyan;
}

int ALevelMeter::FirstLitSegment(float scaled) const
{
    const ARect& bounds = Bounds();
    // Segment i is lit when its top lies at or below this row. Example: a height of 163 and a
    // scaled value of 0.5 give a row 81 down, so segments 9 to 17 light; 1.0 lights all of them
    // and 0 lights none.
    const int threshold =
        bounds.Top() + static_cast<int>((1.0f - scaled) * static_cast<float>(bounds.Height() - 2) + 1.0f);
    for (int i = 0; i < kNumSegments; ++i)
        if (fLeftSegments[i].Top() >= threshold)
            return i;
    return kNumSegments;
}

void ALevelMeter::Draw(ADisplay& display)
{
    if (!IsDirty())
        return;
    AScreenWidget::Draw(display);
    const ADisplayState saved = display.State();
    display.SetColor(Color());
    display.SetLineWidth(1);
    for (int i = 0; i < kNumSegments; ++i)
    {
        for (ARect frame : {fLeftSegments[i], fRightSegments[i]})
        {
            frame.Expand(1);
            display.FrameRect(frame);
        }
    }

    const ARect* const channels[2] = {fLeftSegments, fRightSegments};
    const float levels[2] = {fLeftLevel, fRightLevel};
    const float peaks[2] = {fLeftPeak, fRightPeak};
    for (int channel = 0; channel < 2; ++channel)
    {
        for (int i = FirstLitSegment(levels[channel]); i < kNumSegments; ++i)
        {
            display.SetColor(SegmentColor(i));
            display.FillRect(channels[channel][i]);
        }
        const int peak = FirstLitSegment(peaks[channel]);
        if (peak < kNumSegments)
        {
            display.SetColor(SegmentColor(peak));
            display.FillRect(channels[channel][peak]);
        }
    }

    display.SetState(saved);
    ClearDirty();
}
