#pragma once

#include <memory>
#include <string>

#include "firmware/lcd/widgets/AScreenGauge.h"
#include "firmware/lcd/widgets/AScreenText.h"
#include "firmware/lcd/widgets/AScreenWidget.h"
#include "firmware/lcd/widgets/AWidgetGroup.h"

// A row of sixteen numbered vertical gauges in one widget (the velocity ranges of an
// instrument's layers). Entry indices run from 0 to 15; others are ignored.
class AGaugePanel : public AScreenWidget
{
public:
    static constexpr int kNumGauges = 16;

    AGaugePanel(const ARect& bounds, AScreenWidget* parent);
    ~AGaugePanel() override;

    // Sets one gauge, then marks every gauge, every label and the panel dirty.
    void SetValue(int index, float value);
    void SetValue(int index, float low, float high);
    // Sets every gauge; the panel is not marked dirty.
    void SetValues(float value);
    // Fill colour of one gauge; the panel is not marked dirty.
    using AScreenWidget::SetColor;
    void SetColor(int index, DisplayColors color);
    void ResetColors();
    void FillFromCenter(int index, bool fromCenter);
    void DoDrawThumb(int index, bool drawThumb);
    // The gauge's value and low value as text; empty for an index out of range.
    std::string Value(int index) const;
    std::string LowValue(int index) const;

    AScreenGauge* Gauge(int index) const;
    AScreenText* Label(int index) const;

    void Draw(ADisplay& display) override;

private:
    static bool InRange(int index) { return index >= 0 && index < kNumGauges; }
    void DirtyAll();

    std::unique_ptr<AScreenGauge> fGauges[kNumGauges];
    std::unique_ptr<AScreenText> fLabels[kNumGauges];
    AWidgetGroup fGroup;
};
