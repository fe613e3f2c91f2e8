#include "firmware/modes/pattern/screens/AAuditionPatternScreen.h"

#include "firmware/lcd/display/ADisplay.h"
#include "firmware/modes/pattern/screens/ADrawingLock.h"
#include "base/files/AFilesystem.h"

namespace
{
    constexpr int kHeader = AScreenHeaderMixin::kHeaderHeight;
    const int kWidth = ADisplay::DisplaySize().fWidth;
    const int kHalf = kWidth / 2;

    const ARect kName(0, kHeader, kWidth, 45);
    const ARect kIcon(0, kName.Bottom(), 25, 24);
    const ARect kKitBox(kIcon.Right() + 1, kIcon.Top(), kWidth - kIcon.Width() - 66, kIcon.Height());
    const ARect kTypeLabel(kKitBox.Left() + 1, kKitBox.Top() + 1, 23, kKitBox.Height() - 2);
    const ARect kBankBox(kWidth - 64, kName.Bottom(), 64, kIcon.Height());
    const ARect kBankLabel(kBankBox.Left() + 1, kBankBox.Top() + 1, 37, kBankBox.Height() - 2);
    const ARect kBarLabel(0, kIcon.Bottom(), kHalf, 24);
    const ARect kBarBox(0, kBarLabel.Bottom(), kHalf - 1, 84);
    const ARect kBar(kHalf - 122, kBarBox.Top(), 110, kBarBox.Height());
    const ARect kBeatBox(kHalf + 1, kBarBox.Top(), kHalf - 1, kBarBox.Height());
}

AAuditionPatternScreen::AAuditionPatternScreen()
    : fPatternName(kName, "no name", kJustifyHorizontallyCentred, this),
      fKitLocationIcon(kIcon, "Kit", this),
      fKitBox(kKitBox, this, kDisplayColorDeepBlue),
      fTrackTypeLabel(kTypeLabel, "Kit", kJustifyLeft, &fKitBox),
      fKitName(ARect(kTypeLabel.Right() + 2, kTypeLabel.Top(), kKitBox.Width() - kTypeLabel.Width() - 3,
                     kTypeLabel.Height()),
               "no name", kJustifyLeft, &fKitBox),
      fBankBox(kBankBox, this, kDisplayColorDeepBlue),
      fBankLabel(kBankLabel, "Bank", kJustifyLeft, &fBankBox),
      fBank(ARect(kBankLabel.Right(), kBankLabel.Top(), 24, kBankLabel.Height()), "16", kJustifyLeft, &fBankBox),
      fBarLabel(kBarLabel, " Bar", kJustifyLeft, this),
      fBeatLabel(ARect(kBarLabel.Right(), kBarLabel.Top(), kHalf, kBarLabel.Height()), "Beat ", kJustifyRight, this),
      fBarBox(kBarBox, this, kDisplayColorSteelBlue),
      fBarTotal(ARect(APoint(2, kBarBox.Top() + 4), kBeatClockTotalsSize), "000", kJustifyLeft, &fBarBox),
      fBar(kBar, "000", kJustifyRight, &fBarBox),
      fBeatBox(kBeatBox, this, kDisplayColorSteelBlue),
      fBeat(ARect(kHalf + (kHalf - kBar.Right()), kBeatBox.Top(), kBar.Width(), kBeatBox.Height()), "00", kJustifyLeft,
            &fBeatBox),
      fBeatTotal(ARect(APoint(kWidth - (kBeatClockTotalsSize.fWidth + 4), kBeatBox.Top() + 2), kBeatClockTotalsSize),
                 "00", kJustifyRight, &fBeatBox)
{
    SetFButtonsLabelOnly(true);
    fSelectionGroup.AddWidget(&fPatternName);
    fDrawGroup.AddWidget(&fHeader);
    SetTitle(" AUDITION PATTERN");
    SetHeaderModeIcon(AScreenHeader::kPatternModeIconId);

    fDrawGroup.AddWidget(&fPatternName);
    Style(fPatternName, true, kDisplayColorDeepBlue, kDisplayColorWhite, true, 28);
    fDrawGroup.AddWidget(&fKitLocationIcon);
    Style(fKitLocationIcon, true, kDisplayColorDeepBlue, kDisplayColorWhite, true, 0);
    fDrawGroup.AddWidget(&fKitBox);
    fKitBox.SetHas3dLook(true);
    fDrawGroup.AddWidget(&fTrackTypeLabel);
    Style(fTrackTypeLabel, true, kDisplayColorDeepBlue, kDisplayColorSilver, false, 14);
    fDrawGroup.AddWidget(&fKitName);
    Style(fKitName, true, kDisplayColorDeepBlue, kDisplayColorWhite, false, 20);
    fDrawGroup.AddWidget(&fBankBox);
    fBankBox.SetHas3dLook(true);
    fDrawGroup.AddWidget(&fBankLabel);
    Style(fBankLabel, true, kDisplayColorDeepBlue, kDisplayColorSilver, false, 14);
    fDrawGroup.AddWidget(&fBank);
    Style(fBank, true, kDisplayColorDeepBlue, kDisplayColorSilver, false, 16);
    for (AScreenText* tab : {&fBarLabel, &fBeatLabel})
    {
        fDrawGroup.AddWidget(tab);
        Style(*tab, false, kDisplayColorBlack, kDisplayColorGray, false, 16);
        tab->Frame(true, 1);
        tab->SetFrameColor(kDisplayColorDarkGray);
    }
    fDrawGroup.AddWidget(&fBarBox);
    fDrawGroup.AddWidget(&fBarTotal);
    Style(fBarTotal, true, kDisplayColorSteelBlue, kDisplayColorWhite, false, 16);
    fDrawGroup.AddWidget(&fBar);
    Style(fBar, true, kDisplayColorSteelBlue, kDisplayColorWhite, false, 60);
    fDrawGroup.AddWidget(&fBeatBox);
    fDrawGroup.AddWidget(&fBeat);
    Style(fBeat, true, kDisplayColorSteelBlue, kDisplayColorWhite, false, 60);
    fDrawGroup.AddWidget(&fBeatTotal);
    Style(fBeatTotal, true, kDisplayColorSteelBlue, kDisplayColorWhite, false, 16);
}

AAuditionPatternScreen::~AAuditionPatternScreen() = default;

void AAuditionPatternScreen::Display(ADisplay& display)
{
    PreDraw(display);
    fDrawGroup.Draw(display);
    FixBeatClockLabelFrames(fBarLabel, fBeatLabel, display);
    PostDraw(display);
}

void AAuditionPatternScreen::SetPatternName(const std::string& name)
{
    fPatternName.SetText(name);
}

void AAuditionPatternScreen::SetBank(const std::string& bank)
{
    fBank.SetText(bank);
}

void AAuditionPatternScreen::SetTempo(const std::string&, bool)
{
}

void AAuditionPatternScreen::SetTrackInfo(const std::string&, const std::string& kit, bool kitFound, TrackType,
                                          const AFilesystem& filesystem)
{
    fKitName.SetText(kit);
    fKitName.SetTextColor(kitFound ? kDisplayColorWhite : kDisplayColorRed);
    fKitLocationIcon.SetImage(filesystem.LocationImage());
    fKitLocationIcon.SetDirty();
}

void AAuditionPatternScreen::SetTrackType(TrackType)
{
}

void AAuditionPatternScreen::SetBarAndBeat(const std::string& bar, const std::string& beat)
{
    const ADrawingLock lock;
    fBar.SetText(bar);
    fBeat.SetText(beat);
}

void AAuditionPatternScreen::SetBarAndBeatTotals(const std::string& bars, const std::string& beats)
{
    fBarTotal.SetText(bars);
    fBeatTotal.SetText(beats);
}

void AAuditionPatternScreen::SelectPattern(bool on)
{
    SelectField(fPatternName, on);
}

void AAuditionPatternScreen::SelectTrack(bool)
{
}

void AAuditionPatternScreen::SelectKit(bool)
{
}

void AAuditionPatternScreen::SelectTempo(bool)
{
}

void AAuditionPatternScreen::SelectTrackType(bool)
{
}
