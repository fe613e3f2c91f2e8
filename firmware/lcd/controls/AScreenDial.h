#pragma once

#include "firmware/lcd/controls/AScreenControl.h"

// A circle with an indicator line pointing at a position within the control's range; the
// soft keys show their percentage with it. Positions outside the range wrap into it.
class AScreenDial : public AScreenControl
{
public:
    // 20 degrees and 320 degrees, in radians.
    static constexpr float kZeroPosition = 0.34906584f;
    static constexpr float kPositionRange = 5.5850534f;

    AScreenDial(const ARect& bounds, const ARect& circle, AScreenWidget* parent);

    void Draw(ADisplay& display) override;
    // Only the base range check: position and indicator stay.
    bool SetValue(int value) override;
    // Wraps the value into the range, makes it the position and moves the indicator.
    bool SetValue(float value) override;
    // The circle; a height that differs from the width becomes the width. The indicator is
    // not recomputed and nothing is redrawn.
    virtual void SetDialBounds(const ARect& circle);

    float Position() const { return fPosition; }
    const ARect& DialBounds() const { return fCircle; }
    const APoint& Center() const { return fCenter; }
    const APoint& IndicatorEnd() const { return fIndicatorEnd; }

    // The value wrapped into [lower, upper] of the range by whole range sizes.
    static float WrapIntoRange(float value, float lower, float upper);

private:
    void CalculateIndicatorEnd();

    ARect fCircle;
    APoint fCenter;
    APoint fIndicatorEnd;
    float fPosition = 0.0f;
};
