#pragma once

#include "firmware/lcd/widgets/AAdsrDisplay.h"
#include "firmware/lcd/widgets/AGaugePanel.h"
#include "firmware/lcd/widgets/AScreenGauge.h"
#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/widgets/AScreenText.h"
#include "firmware/lcd/widgets/AWidgetGroup.h"
#include "firmware/modes/kit/mode/AKitScreen.h"
#include "firmware/modes/model/sample/AWaveDisplay.h"

#include <boost/shared_ptr.hpp>

#include <string>

class AScreenControlListener;

// Kit mode's editing screen: the kit's name over the header row, the current pad with its
// layer's sample and group, the bank and the layer number, and below them one of four panels
// chosen by the soft-key page (SetScreenType): 0 levels and filter (volume, pan, pitch, cutoff
// and resonance gauges), 1 effect sends and the volume envelope, 2 the layer's sample as a
// waveform with its trim points, 3 the layer's velocity range and those of all sixteen layers.
// Values appear as gauge levels and pictures; their numbers are on the soft keys.
//
// The five information fields and the soft keys form one exclusive selection.
class AEditKitScreen : public AKitScreen
{
public:
    AEditKitScreen();
    ~AEditKitScreen() override;

    void SetKitName(const std::string& name) override;
    void SetPadInfo(const std::string& padName, const std::string& category, const std::string& sampleName,
                    bool sampleAvailable, const std::string& layer) override;
    void SetBank(int bank) override;
    void SelectKitName(bool selected) override;
    void SelectPadName(bool selected) override;
    void SelectCategory(bool selected) override;
    void SelectSampleName(bool selected) override;
    void SelectLayer(bool selected) override;
    // The field gets the identifier, and is dragable unless it is kNoIdentifier.
    void SetKitNameIdentifier(int32_t identifier) override;
    void SetPadNameIdentifier(int32_t identifier) override;
    void SetCategoryIdentifier(int32_t identifier) override;
    void SetSampleNameIdentifer(int32_t identifier) override;
    void SetLayerIdentifier(int32_t identifier) override;
    virtual void SetTitle(const std::string& title);

    using AScreen::SelectFButton;
    // A soft key takes the selection from the fields.
    void SelectFButton(FButtonIndex index) override;

    // The gauges report drags under the name of the property they show.
    void SetVolumeIdentifierString(const std::string& name, int32_t identifier);
    void SetPanIdentifierString(const std::string& name, int32_t identifier);
    void SetPitchIdentifierString(const std::string& name, int32_t identifier);
    void SetCutoffIdentifierString(const std::string& name, int32_t identifier);
    void SetResonanceIdentifierString(const std::string& name, int32_t identifier);
    void SetDelaySendIdentifierString(const std::string& name, int32_t identifier);
    void SetReverbSendIdentifierString(const std::string& name, int32_t identifier);
    void SetWaveDisplayIdentifier(int32_t identifier);
    // The listener hears the seven gauges and the waveform.
    void AddControlListener(AScreenControlListener* listener);

    // Gauge levels, 0 to 1.
    void SetVolume(float volume);
    void SetPan(float pan);
    // Semitones: -24 empty, 0 the centre, 24 full.
    void SetPitch(float pitch);
    void SetCutoff(float cutoff);
    void SetRes(float res);
    void SetDelay(float delay);
    void SetVerb(float verb);
    void SetAttack(float attack);
    void SetDecay(float decay);
    void SetSustain(float sustain);
    void SetRelease(float release);
    void SetVelocityRange(float start, float end);
    // One layer's bar of the velocity panel (layers 0 to 15), marked as existing.
    void SetLayerVelocityRange(int layer, float start, float end);
    // Every bar reaches the top again and none is marked.
    void ResetLayers();
    void SetSample(boost::shared_ptr<D2Urod::Sample> sample);
    void ClearSample();
    void UpdateTrimPoints();
    // 0 to 3 shows that panel; any other value none.
    void SetScreenType(int type);
    int ScreenType() const { return fScreenType; }

    void Display(ADisplay& display) override;

    // The gauge whose drags carry that name; null for none.
    const AScreenGauge* GaugeNamed(const std::string& name) const;
    const AScreenText& KitName() const { return fKitName; }
    const AScreenText& PadName() const { return fPadName; }
    const AScreenText& SampleName() const { return fSampleName; }
    const AScreenText& GroupName() const { return fGroupName; }
    const AScreenText& BankValue() const { return fBankValue; }
    const AScreenText& LayerValue() const { return fLayerValue; }
    const AScreenGauge& VolumeGauge() const { return fVolumeGauge; }
    const AScreenGauge& PanGauge() const { return fPanGauge; }
    const AScreenGauge& PitchGauge() const { return fPitchGauge; }
    const AScreenGauge& VelocityGauge() const { return fVelocityGauge; }
    const AAdsrDisplay& Envelope() const { return fEnvelope; }
    const AGaugePanel& LayerGauges() const { return fLayerGauges; }
    const AWaveDisplay& WaveDisplay() const { return fWaveDisplay; }

private:
    void SelectField(AScreenText* field);
    static void SetFieldIdentifier(AScreenText& field, int32_t identifier);

    // Upper rows.
    AScreenText fKitName;
    AScreenText fPadLabel;
    AScreenText fPadName;
    AScreenText fSampleLabel;
    AScreenText fSampleName;
    AScreenText fBankLabel;
    AScreenText fBankValue;
    AScreenText fGroupLabel;
    AScreenText fGroupName;
    // Lower panel.
    AScreenRect fLowerPanel;
    AScreenRect fLayerFrame;
    AScreenText fLayerLabel;
    AScreenText fLayerValue;
    AScreenRect fContainer;
    // Type 0.
    AScreenRect fVolumeCell;
    AScreenText fVolumeLabel;
    AScreenGauge fVolumeGauge;
    AScreenRect fPanCell;
    AScreenText fPanLabel;
    AScreenGauge fPanGauge;
    AScreenRect fPitchCell;
    AScreenText fPitchLabel;
    AScreenGauge fPitchGauge;
    AScreenRect fCutoffCell;
    AScreenText fCutoffLabel;
    AScreenGauge fCutoffGauge;
    AScreenRect fResonanceCell;
    AScreenText fResonanceLabel;
    AScreenGauge fResonanceGauge;
    AScreenRect fLevelsFiller;
    // Type 1.
    AScreenRect fDelayCell;
    AScreenText fDelayLabel;
    AScreenGauge fDelayGauge;
    AScreenRect fReverbCell;
    AScreenText fReverbLabel;
    AScreenGauge fReverbGauge;
    AScreenRect fEnvelopeCell;
    AScreenText fEnvelopeLabel;
    AAdsrDisplay fEnvelope;
    AScreenRect fSendsFiller;
    // Type 2.
    AWaveDisplay fWaveDisplay;
    // Type 3.
    AScreenRect fVelocityCell;
    AScreenText fVelocityLabel;
    AScreenGauge fVelocityGauge;
    AScreenText fStartLabel;
    AScreenText fEndLabel;
    AGaugePanel fLayerGauges;
    AScreenRect fVelocityFiller;

    AWidgetGroup fGroups[4];
    int fScreenType;
};
