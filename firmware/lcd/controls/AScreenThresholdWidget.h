#pragma once

#include <string>

#include "firmware/lcd/controls/AScreenControl.h"

// One line holding a label, a horizontal bar showing a level, a small caret under the bar
// marking a threshold, and an optional text after the bar. It draws in the display's current
// text settings and does not erase its bounds.
class AScreenThresholdWidget : public AScreenControl
{
public:
    AScreenThresholdWidget(const ARect& bounds, const std::string& label, bool filled, AScreenWidget* parent);

    void Draw(ADisplay& display) override;
    // The base range check decides; when it accepts, the level becomes v.
    bool SetValue(int value) override;
    // The level, unlimited.
    bool SetValue(float value) override;

    void SetLabel(const std::string& label);
    const std::string& Label() const { return fLabel; }
    // The level as text (default stream formatting).
    std::string Value() const;
    float Level() const { return fLevel; }
    float Threshold() const { return fThreshold; }

private:
    std::string fLabel;
    std::string fSuffix;
    std::string fRightText;
    bool fFilled;
    float fLevel;
    float fThreshold;
};
