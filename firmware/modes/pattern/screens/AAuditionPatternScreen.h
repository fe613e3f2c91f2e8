#pragma once

#include "firmware/lcd/widgets/AImageWidget.h"
#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/widgets/AScreenText.h"
#include "firmware/lcd/widgets/AWidgetGroup.h"
#include "firmware/modes/pattern/screens/APatternScreen.h"

// Pattern mode's playing screen, " AUDITION PATTERN": the pattern name large across the display,
// the current track's kit with its store's icon, the bank, and the bar and beat clock, over
// label-only soft keys. Only the pattern name can be selected; the operations it has nothing to
// show for do nothing.
class AAuditionPatternScreen : public APatternScreen
{
public:
    AAuditionPatternScreen();
    ~AAuditionPatternScreen() override;

    void Display(ADisplay& display) override;
    void SetPatternName(const std::string& name) override;
    void SetBank(const std::string& bank) override;
    void SetTempo(const std::string& tempo, bool external) override;
    // The kit name (white when found, red when not) and the store's icon.
    void SetTrackInfo(const std::string& track, const std::string& kit, bool kitFound, TrackType type,
                      const AFilesystem& filesystem) override;
    void SetTrackType(TrackType type) override;
    void SetBarAndBeat(const std::string& bar, const std::string& beat) override;
    void SetBarAndBeatTotals(const std::string& bars, const std::string& beats) override;
    void SelectPattern(bool on) override;
    void SelectTrack(bool on) override;
    void SelectKit(bool on) override;
    void SelectTempo(bool on) override;
    void SelectTrackType(bool on) override;

    const AScreenText& PatternName() const { return fPatternName; }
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
