#pragma once

#include "firmware/lcd/widgets/AScreenMultilineText.h"
#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/widgets/AScreenText.h"
#include "firmware/modes/effects/AEffectPresetScreen.h"

// The effects mode's audition screen: the preset and effect names and a small routing picture
// (kit pads and pattern tracks feeding the bus, which shows its name and state).
class AAuditionEffectPresetScreen : public AEffectPresetScreen
{
public:
    AAuditionEffectPresetScreen();
    ~AAuditionEffectPresetScreen() override;

    void Display(ADisplay& display) override;
    void SetEffectPresetName(const std::string& name) override;
    void SetEffectName(const std::string& name) override;
    void SetEffectOn(const std::string& busName, bool on) override;
    void SelectEffectPresetName(bool selected) override;
    void SelectEffectName(bool selected) override;

    const AScreenText& PresetNameText() const { return fPresetNameText; }
    const AScreenText& EffectNameText() const { return fEffectNameText; }
    const AScreenMultilineText& BusState() const { return fBusState; }

private:
    AScreenText fPresetNameText;
    AScreenText fEffectLabel;
    AScreenText fEffectNameText;
    AScreenRect fRoutingPanel;
    AScreenMultilineText fBusState;
    AScreenRect fKitBox;
    AScreenText fKitLabel;
    AScreenText fPadsLabel;
    AScreenRect fKitConnector;
    AScreenRect fPatternBox;
    AScreenText fPatternLabel;
    AScreenText fTracksLabel;
    AScreenRect fPatternConnector;
};
