#pragma once

#include "firmware/lcd/widgets/AImageWidget.h"
#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/widgets/AScreenText.h"
#include "firmware/lcd/widgets/AWidgetGroup.h"
#include "firmware/modes/pattern/screens/APatternScreen.h"

// What the audition and edit pattern screens share: the pattern name, a row with the current
// track's kit (its store's icon, the track type and the kit name) and the bank, and below it
// the large bar and beat clock with its tabs and totals. Each screen gives the geometry and
// adds the parts to its drawing in its own order.
class APatternClockScreen : public APatternScreen
{
public:
    // Where the parts go; the rest follows from the display's width.
    struct Layout
    {
        ARect fName;
        DisplayJustify fNameJustification;
        int fKitRowTop;
        int fKitRowHeight;
        int fTrackTypeWidth;
        int fBarLabelHeight;
        int fClockHeight;
        // The bar number's right edge this far left of the display's middle.
        int fBarInset;
        // The beat total this far below the beat box's top.
        int fBeatTotalDrop;
    };

    explicit APatternClockScreen(const Layout& layout);
    ~APatternClockScreen() override;

    void Display(ADisplay& display) override;
    void SetPatternName(const std::string& name) override;
    void SetBank(const std::string& bank) override;
    void SetBarAndBeat(const std::string& bar, const std::string& beat) override;
    void SetBarAndBeatTotals(const std::string& bars, const std::string& beats) override;
    void SelectPattern(bool on) override;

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

protected:
    // The kit name (white when found, red when not) and the store's icon.
    void ShowKit(const std::string& kit, bool kitFound, const AFilesystem& filesystem);
    // Adds the kit row, the bank and the clock to the drawing, styled; the clock's numbers
    // this high.
    void DrawKitRowAndClock(int clockTextHeight);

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
