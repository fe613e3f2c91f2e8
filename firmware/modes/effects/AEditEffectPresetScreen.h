#pragma once

#include "firmware/lcd/widgets/AScreenGauge.h"
#include "firmware/lcd/widgets/AScreenMultilineText.h"
#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/widgets/AScreenText.h"
#include "firmware/modes/effects/AEffectPresetScreen.h"

class AScreenControlListener;

// The effects mode's edit screen: the preset and effect names, two parameter gauges with
// their labels (the parameters on F1 and F2) and the bus's on/off box.
class AEditEffectPresetScreen : public AEffectPresetScreen
{
public:
    AEditEffectPresetScreen();
    ~AEditEffectPresetScreen() override;

    void Display(ADisplay& display) override;
    void SetEffectPresetName(const std::string& name) override;
    void SetEffectName(const std::string& name) override;
    void SetEffectOn(const std::string& busName, bool on) override;
    void SelectEffectPresetName(bool selected) override;
    void SelectEffectName(bool selected) override;

    // The label shows the name, the gauge the value (0 to 1) and reports drags under the name.
    void SetFilterParamOneValue(const std::string& name, float value);
    void SetFilterParamTwoValue(const std::string& name, float value);
    void SetFilterParamTwoNumTicks(int ticks);
    void SetEffectPresetNameIdentifier(long identifier);
    void SetEffectNameIdentifier(long identifier);
    void SetFilterParamOneGaugeIdentifier(long identifier);
    void SetFilterParamTwoGaugeIdentifier(long identifier);
    // Both gauges report their drags to the listener.
    void AddControlListener(AScreenControlListener* listener);

    const AScreenText& PresetNameText() const { return fPresetNameText; }
    const AScreenText& EffectNameText() const { return fEffectNameText; }
    const AScreenText& FilterParamOneLabel() const { return fFilterParamOneLabel; }
    const AScreenText& FilterParamTwoLabel() const { return fFilterParamTwoLabel; }
    const AScreenGauge& FilterParamOneGauge() const { return fFilterParamOneGauge; }
    const AScreenGauge& FilterParamTwoGauge() const { return fFilterParamTwoGauge; }
    const AScreenMultilineText& OnOffText() const { return fOnOffText; }

private:
    AScreenText fPresetNameText;
    AScreenText fEffectLabel;
    AScreenText fEffectNameText;
    AScreenRect fParamPanel;
    AScreenRect fFilterParamOneBox;
    AScreenText fFilterParamOneLabel;
    AScreenGauge fFilterParamOneGauge;
    AScreenRect fFilterParamTwoBox;
    AScreenText fFilterParamTwoLabel;
    AScreenGauge fFilterParamTwoGauge;
    AScreenRect fOnOffBox;
    AScreenMultilineText fOnOffText;
};
