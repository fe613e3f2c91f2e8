/*
 * Converts the engine's linear peak and RMS levels to a 0-based meter scale, works out which of 22
 * segments per column would light, and repaints only when that changes. Segment 0 is the top of
 * each column; a bar lights from its first lit segment down to the bottom, while a peak lights
 * only that one segment. Held peaks are kept in decibels for the view's readouts. Update reads the
 * levels and SetLevels stores them; paint and Dark depend on the state those two leave.
 */
#include "desktop/shell/panel/AStereoLevelMeter.h"

#include "desktop/shell/app/AFirmwareLink.h"
#include "base/util/Utility.h"

#include <algorithm>

namespace
{
    float ToScale(float decibels)
    {
        // The scale spans -52 dB to +3 dB: -52 dB or below maps to 0, 0 dB to 1, and +3 dB to
        // about 1.058.
        const float clamped = std::max(std::min(decibels, 3.0f), -52.0f);
        return (clamped + 52.0f) / 52.0f;
    }

    juce::Colour SegmentColour(int index)
    {
        // The two topmost segments warn (red, then yellow), the next five are yellow-green, and
        // the lower fifteen are aqua.
        if (index == 0)
            return juce::Colours::red;
        if (index == 1)
            return juce::Colours::yellow;
        if (index <= 6)
            return juce::Colours::greenyellow;
        return juce::Colours::aqua;
    }
}

AStereoLevelMeter::AStereoLevelMeter() : juce::Component("StereoLevelMeter")
{
    for (int i = 0; i < 22; ++i)
    {
        // Segments sit at an 8 px pitch with 6 px faces, the last ending at y = 176; the right
        // column is the left one moved 16 px to the right.
        fLeftSegments[i] = juce::Rectangle<int>(2, 2 + 8 * i, 14, 6);
        fRightSegments[i] = fLeftSegments[i].translated(16, 0);
    }
    setSize(34, 178);
}

void AStereoLevelMeter::Update()
{
    SetLevels(AFirmwareLink::PeakL(), AFirmwareLink::PeakR(), AFirmwareLink::RmsL(), AFirmwareLink::RmsR());
}

void AStereoLevelMeter::SetLevels(float peakL, float peakR, float rmsL, float rmsR)
{
    const float peakDbL = Utility::LinearGainToDecibels(peakL);
    const float peakDbR = Utility::LinearGainToDecibels(peakR);
    fPeakLevelL = ToScale(peakDbL);
    fPeakLevelR = ToScale(peakDbR);
    fRmsLevelL = ToScale(Utility::LinearGainToDecibels(rmsL));
    fRmsLevelR = ToScale(Utility::LinearGainToDecibels(rmsR));
    // Held peaks only rise here; the view lowers them through the reset methods.
    if (fHeldPeakL < peakDbL)
        fHeldPeakL = peakDbL;
    if (fHeldPeakR < peakDbR)
        fHeldPeakR = peakDbR;
    // Most updates change nothing that shows (silence above all): no repaint then.
    const int height = getHeight();
    const int segments[4] = {FirstLitSegment(fRmsLevelL, height), FirstLitSegment(fRmsLevelR, height),
                             FirstLitSegment(fPeakLevelL, height), FirstLitSegment(fPeakLevelR, height)};
    // fShownSegments starts at -1, which FirstLitSegment never returns, so the first call always
    // repaints.
    if (height == fShownHeight && std::equal(segments, segments + 4, fShownSegments))
        return;
    std::copy(segments, segments + 4, fShownSegments);
    fShownHeight = height;
    repaint();
}

bool AStereoLevelMeter::Dark() const
{
    // 22 means no segment of that bar is lit.
    return std::all_of(fShownSegments, fShownSegments + 4, [](int segment) { return segment == 22; });
}

int AStereoLevelMeter::FirstLitSegment(float level, int height)
{
    // At height 178: level 1 gives threshold 2 and lights from segment 0; level 0.5 gives 89, so
    // segment 11 is first (2 + 8·11 = 90). Level 0 gives 176, which no segment top reaches, so the
    // result is 22. Levels above 1 push the threshold under 2 and still give segment 0.
    const int threshold = static_cast<int>((1.0f - level) * static_cast<float>(height - 4) + 2.0f);
    for (int i = 0; i < 22; ++i)
        if (2 + 8 * i >= threshold)
            return i;
    return 22;
}

void AStereoLevelMeter::paint(juce::Graphics& g)
{
    const int height = getHeight();
    // The RMS bars are drawn first and the peak segments over them, so a peak inside the bar is
    // simply repainted in the same colour.
    auto bar = [&](const juce::Rectangle<int>* segments, float level, bool peakOnly) {
        const int first = FirstLitSegment(level, height);
        for (int i = first; i < 22; ++i)
        {
            g.setColour(SegmentColour(i));
            g.fillRect(segments[i]);
            if (peakOnly)
                break;
        }
    };
    bar(fLeftSegments, fRmsLevelL, false);
    bar(fRightSegments, fRmsLevelR, false);
    bar(fLeftSegments, fPeakLevelL, true);
    bar(fRightSegments, fPeakLevelR, true);
}
