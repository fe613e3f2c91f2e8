#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A two-column LED meter of the engine's master output: an RMS bar and one peak segment per
// channel, plus the highest peak seen per channel in decibels (-176 after a reset).
class AStereoLevelMeter : public juce::Component
{
public:
    static constexpr float kResetPeak = -176.0f;

    AStereoLevelMeter();

    // Reads the engine's levels, raises the held peaks, repaints when the lit segments change.
    void Update();
    // Stores the four levels (linear) as Update does; Update passes the engine's. Asks for a
    // repaint only when a bar would show other segments than it does.
    void SetLevels(float peakL, float peakR, float rmsL, float rmsR);
    // No segment lit, as last asked to be painted.
    bool Dark() const;
    float HeldPeakL() const { return fHeldPeakL; }
    float HeldPeakR() const { return fHeldPeakR; }
    void ResetHeldPeakL() { fHeldPeakL = kResetPeak; }
    void ResetHeldPeakR() { fHeldPeakR = kResetPeak; }

    void paint(juce::Graphics& g) override;
    void resized() override {}

    // Index of the topmost lit segment for a level on the meter's scale at a height; 22 when
    // none is lit.
    static int FirstLitSegment(float level, int height);

private:
    float fPeakLevelL = 0.0f, fPeakLevelR = 0.0f;
    float fRmsLevelL = 0.0f, fRmsLevelR = 0.0f;
    float fHeldPeakL = kResetPeak, fHeldPeakR = kResetPeak;
    // The first lit segment of each bar (RMS left, right, peak left, right) as last asked to
    // be painted, at the height then; -1 before the first.
    int fShownSegments[4] = {-1, -1, -1, -1};
    int fShownHeight = -1;
    juce::Rectangle<int> fLeftSegments[22];
    juce::Rectangle<int> fRightSegments[22];
};
