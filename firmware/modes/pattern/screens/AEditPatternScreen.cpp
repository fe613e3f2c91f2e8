#include "firmware/modes/pattern/screens/AEditPatternScreen.h"

#include "firmware/lcd/display/ADisplay.h"
#include "firmware/modes/pattern/screens/ADrawingLock.h"
#include "base/files/AFilesystem.h"

#include <cmath>

namespace
{
    constexpr int kHeader = AScreenHeaderMixin::kHeaderHeight;
    const int kWidth = ADisplay::DisplaySize().fWidth;
    const int kHalf = kWidth / 2;
    // The name leaves room for the mode icon: one and a half header heights, rounded.
    const int kNameWidth = (kWidth - 80) - static_cast<int>(std::lround(1.5 * kHeader));

    ARect Below(const ARect& above, int x, int width, int height)
    {
        return ARect(x, above.Bottom(), width, height);
    }

    const ARect kTrackLabel(0, kHeader, kHalf, 30);
    const ARect kTempoLabel(kTrackLabel.Right() + 1, kHeader, 50, 30);
    const ARect kIcon = Below(kTrackLabel, 0, 25, 36);
    const ARect kKitBox(kIcon.Right() + 1, kIcon.Top(), kWidth - kIcon.Width() - 66, kIcon.Height());
    const ARect kTypeLabel(kKitBox.Left() + 1, kKitBox.Top() + 1, 28, kKitBox.Height() - 2);
    const ARect kBankBox(kWidth - 64, kIcon.Top(), 64, kIcon.Height());
    const ARect kBankLabel(kBankBox.Left() + 1, kBankBox.Top() + 1, 37, kBankBox.Height() - 2);
    const ARect kBarLabel = Below(kIcon, 0, kHalf, 26);
    const ARect kBarBox = Below(kBarLabel, 0, kHalf - 1, 59);
    const ARect kBar(kHalf - 126, kBarBox.Top(), 110, kBarBox.Height());
    const ARect kBeatBox(kHalf + 1, kBarBox.Top(), kHalf - 1, kBarBox.Height());
}

AEditPatternScreen::AEditPatternScreen()
    : fPatternName(ARect(80, 0, kNameWidth, kHeader), "no name", kJustifyLeft, this),
      fTrackLabel(kTrackLabel, " Track", kJustifyLeft, this),
      fTrackNumber(ARect(64, kTrackLabel.Top() + 1, 37, kTrackLabel.Height() - 2), "16", kJustifyHorizontallyCentred,
                   &fTrackLabel),
      fTempoLabel(kTempoLabel, " BPM", kJustifyLeft, this),
      fTempo(ARect(kTempoLabel.Right(), kHeader, kWidth - kTempoLabel.Right(), kTempoLabel.Height()), "120.00",
             kJustifyHorizontallyCentred, this),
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
      fBeatTotal(ARect(APoint(kWidth - (kBeatClockTotalsSize.fWidth + 4), kBeatBox.Top() + 4), kBeatClockTotalsSize),
                 "00", kJustifyRight, &fBeatBox)
{
    fHeader.ShowLocation(false);
    for (AScreenWidget* field : {static_cast<AScreenWidget*>(&fPatternName), static_cast<AScreenWidget*>(&fTrackNumber),
                                 static_cast<AScreenWidget*>(&fTempo), static_cast<AScreenWidget*>(&fTrackTypeLabel),
                                 static_cast<AScreenWidget*>(&fKitName)})
        fSelectionGroup.AddWidget(field);
    fDrawGroup.AddWidget(&fHeader);
    SetTitle(" EDIT");
    SetHeaderModeIcon(AScreenHeader::kPatternModeIconId);

    fDrawGroup.AddWidget(&fPatternName);
    Style(fPatternName, true, fHeader.EraseColor(), kDisplayColorWhite, false, 20);
    fDrawGroup.AddWidget(&fTrackLabel);
    Style(fTrackLabel, true, kDisplayColorDeepBlue, kDisplayColorSilver, true, 20);
    fDrawGroup.AddWidget(&fTrackNumber);
    Style(fTrackNumber, true, kDisplayColorBlack, kDisplayColorWhite, false, 20);
    fDrawGroup.AddWidget(&fTempoLabel);
    Style(fTempoLabel, true, kDisplayColorDeepBlue, kDisplayColorSilver, true, 20);
    fDrawGroup.AddWidget(&fTempo);
    Style(fTempo, true, kDisplayColorDeepBlue, kDisplayColorWhite, true, 32);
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
    Style(fBar, true, kDisplayColorSteelBlue, kDisplayColorWhite, false, 58);
    fDrawGroup.AddWidget(&fBeatBox);
    fDrawGroup.AddWidget(&fBeat);
    Style(fBeat, true, kDisplayColorSteelBlue, kDisplayColorWhite, false, 58);
    fDrawGroup.AddWidget(&fBeatTotal);
    Style(fBeatTotal, true, kDisplayColorSteelBlue, kDisplayColorWhite, false, 16);
}

AEditPatternScreen::~AEditPatternScreen() = default;

void AEditPatternScreen::Display(ADisplay& display)
{
    PreDraw(display);
    fDrawGroup.Draw(display);
    FixBeatClockLabelFrames(fBarLabel, fBeatLabel, display);
    PostDraw(display);
}

void AEditPatternScreen::SetPatternName(const std::string& name)
{
    fPatternName.SetText(name);
}

void AEditPatternScreen::SetBank(const std::string& bank)
{
    fBank.SetText(bank);
}

void AEditPatternScreen::SetTempo(const std::string& tempo, bool)
{
    fTempo.SetText(tempo);
}

void AEditPatternScreen::SetTrackInfo(const std::string& track, const std::string& kit, bool kitFound, TrackType type,
                                      const AFilesystem& filesystem)
{
    fTrackNumber.SetText(track);
    SetTrackType(type);
    fKitName.SetText(kit);
    fKitName.SetTextColor(kitFound ? kDisplayColorWhite : kDisplayColorRed);
    fKitLocationIcon.SetImage(filesystem.LocationImage());
    fKitLocationIcon.SetDirty();
}

void AEditPatternScreen::SetTrackType(TrackType type)
{
    switch (type)
    {
    case kKitTrack:
        fTrackTypeLabel.SetText("Kit");
        break;
    case kInstrumentTrack:
        fTrackTypeLabel.SetText("Inst");
        break;
    case kExternalTrack:
        fTrackTypeLabel.SetText("Ext");
        break;
    }
}

void AEditPatternScreen::SetBarAndBeat(const std::string& bar, const std::string& beat)
{
    const ADrawingLock lock;
    fBar.SetText(bar);
    fBeat.SetText(beat);
}

void AEditPatternScreen::SetBarAndBeatTotals(const std::string& bars, const std::string& beats)
{
    fBarTotal.SetText(bars);
    fBeatTotal.SetText(beats);
}

void AEditPatternScreen::SelectPattern(bool on)
{
    SelectField(fPatternName, on);
}

void AEditPatternScreen::SelectTrack(bool on)
{
    SelectField(fTrackNumber, on);
}

void AEditPatternScreen::SelectKit(bool on)
{
    SelectField(fKitName, on);
}

void AEditPatternScreen::SelectTempo(bool on)
{
    SelectField(fTempo, on);
}

void AEditPatternScreen::SelectTrackType(bool on)
{
    SelectField(fTrackTypeLabel, on);
}

void AEditPatternScreen::SetPatternNameIdentifier(int32_t identifier)
{
    SetFieldIdentifier(fPatternName, identifier);
}

void AEditPatternScreen::SetTrackNameIdentifier(int32_t identifier)
{
    SetFieldIdentifier(fTrackNumber, identifier);
}

void AEditPatternScreen::SetTempoIdentifier(int32_t identifier)
{
    SetFieldIdentifier(fTempo, identifier);
}

void AEditPatternScreen::SetTrackTypeIdentifier(int32_t identifier)
{
    SetFieldIdentifier(fTrackTypeLabel, identifier);
}

void AEditPatternScreen::SetKitNameIdentifier(int32_t identifier)
{
    SetFieldIdentifier(fKitName, identifier);
}
