#pragma once

#include "firmware/lcd/widgets/AImageWidget.h"
#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/widgets/AScreenText.h"
#include "firmware/lcd/widgets/AWidgetGroup.h"
#include "firmware/modes/pattern/screens/APatternScreen.h"

// Pattern mode's edit screen, " EDIT": the pattern name over the header, the current track and
// the tempo, the current track's kit with its store's icon and the track type, the bank, and a
// large bar and beat clock with the pattern's length and beats per bar. Five fields can be
// selected (pattern name, track, tempo, track type, kit), one at a time.
class AEditPatternScreen : public APatternScreen
{
public:
    AEditPatternScreen();
    ~AEditPatternScreen() override;

    void Display(ADisplay& display) override;
    void SetPatternName(const std::string& name) override;
    void SetBank(const std::string& bank) override;
    void SetTempo(const std::string& tempo, bool external) override;
    void SetTrackInfo(const std::string& track, const std::string& kit, bool kitFound, TrackType type,
                      const AFilesystem& filesystem) override;
    // "Kit", "Inst" or "Ext"; any other value keeps the label.
    void SetTrackType(TrackType type) override;
    void SetBarAndBeat(const std::string& bar, const std::string& beat) override;
    void SetBarAndBeatTotals(const std::string& bars, const std::string& beats) override;
    void SelectPattern(bool on) override;
    void SelectTrack(bool on) override;
    void SelectKit(bool on) override;
    void SelectTempo(bool on) override;
    void SelectTrackType(bool on) override;

    // The identifier an LCD click on the field reports; a field is dragable when it has one.
    void SetPatternNameIdentifier(int32_t identifier);
    void SetTrackNameIdentifier(int32_t identifier);
    void SetTempoIdentifier(int32_t identifier);
    void SetTrackTypeIdentifier(int32_t identifier);
    void SetKitNameIdentifier(int32_t identifier);

    const AScreenText& PatternName() const { return fPatternName; }
    const AScreenText& TrackLabel() const { return fTrackLabel; }
    const AScreenText& TrackNumber() const { return fTrackNumber; }
    const AScreenText& TempoLabel() const { return fTempoLabel; }
    const AScreenText& Tempo() const { return fTempo; }
    const AImageWidget& KitLocationIcon() const { return fKitLocationIcon; }
    const AScreenRect& KitBox() const { return fKitBox; }
    const AScreenText& TrackTypeLabel() const { return fTrackTypeLabel; }
    const AScreenText& KitName() const { return fKitName; }
    const AScreenRect& BankBox() const { return fBankBox; }
    const AScreenText& BankLabel() const { return fBankLabel; }
    const AScreenText& Bank() const { return fBank; }
    const AScreenText& BarLabel() const { return fBarLabel; }
    const AScreenText& BeatLabel() const { return fBeatLabel; }
    const AScreenRect& BarBox() const { return fBarBox; }
    const AScreenText& BarTotal() const { return fBarTotal; }
    const AScreenText& Bar() const { return fBar; }
    const AScreenRect& BeatBox() const { return fBeatBox; }
    const AScreenText& Beat() const { return fBeat; }
    const AScreenText& BeatTotal() const { return fBeatTotal; }

private:
    AScreenText fPatternName;
    AScreenText fTrackLabel;
    AScreenText fTrackNumber;
    AScreenText fTempoLabel;
    AScreenText fTempo;
    AImageWidget fKitLocationIcon;
    AScreenRect fKitBox;
    AScreenText fTrackTypeLabel;
    AScreenText fKitName;
    AScreenRect fBankBox;
    AScreenText fBankLabel;
    AScreenText fBank;
    AScreenText fBarLabel;
    AScreenText fBeatLabel;
    AScreenRect fBarBox;
    AScreenText fBarTotal;
    AScreenText fBar;
    AScreenRect fBeatBox;
    AScreenText fBeat;
    AScreenText fBeatTotal;
    AWidgetGroup fDrawGroup;
};
