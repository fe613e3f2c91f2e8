/*
 * Builds the shared pattern-screen layout from a Layout and the display's width. The helper
 * functions work out each box and label rectangle, and the constructor places every widget inside
 * its parent box. DrawKitRowAndClock, called by a subclass, styles those widgets and adds them to
 * fDrawGroup; Display then draws the group and turns the two clock labels into tabs. The setters
 * only change texts, and of them only SetBarAndBeat takes the drawing lock, because it is also
 * called off the firmware thread.
 */
#include "firmware/modes/pattern/screens/APatternClockScreen.h"

#include "firmware/lcd/display/ADisplay.h"
#include "firmware/modes/pattern/screens/ADrawingLock.h"
#include "base/files/AFilesystem.h"

namespace
{
    // Every horizontal position follows from the display's width, read once when these statics are
    // set up; kHalf splits the bar half from the beat half.
    const int kWidth = ADisplay::DisplaySize().fWidth;
    const int kHalf = kWidth / 2;
    const int kIconWidth = 25;
    const int kBankWidth = 64;

    ARect IconRect(const APatternClockScreen::Layout& layout)
    {
        return ARect(0, layout.fKitRowTop, kIconWidth, layout.fKitRowHeight);
    }

    ARect KitBoxRect(const APatternClockScreen::Layout& layout)
    {
        // The kit box starts one pixel right of the icon and ends one pixel short of the bank box:
        // 26 + (kWidth - 91) = kWidth - 65, while the bank box starts at kWidth - 64.
        return ARect(kIconWidth + 1, layout.fKitRowTop, kWidth - kIconWidth - 66, layout.fKitRowHeight);
    }

    ARect TypeLabelRect(const APatternClockScreen::Layout& layout)
    {
        const ARect box = KitBoxRect(layout);
        // One pixel inside the kit box at the left, top and bottom, and fTrackTypeWidth wide.
        return ARect(box.Left() + 1, box.Top() + 1, layout.fTrackTypeWidth, box.Height() - 2);
    }

    ARect BankBoxRect(const APatternClockScreen::Layout& layout)
    {
        return ARect(kWidth - kBankWidth, layout.fKitRowTop, kBankWidth, layout.fKitRowHeight);
    }

    ARect BankLabelRect(const APatternClockScreen::Layout& layout)
    {
        const ARect box = BankBoxRect(layout);
        // The label is 37 wide, one pixel inside the box, and the bank number follows it 24 wide,
        // so 1 + 37 + 24 = 62 of the box's 64 pixels are used.
        return ARect(box.Left() + 1, box.Top() + 1, 37, box.Height() - 2);
    }

    ARect BarLabelRect(const APatternClockScreen::Layout& layout)
    {
        return ARect(0, layout.fKitRowTop + layout.fKitRowHeight, kHalf, layout.fBarLabelHeight);
    }

    ARect BarBoxRect(const APatternClockScreen::Layout& layout)
    {
        // Sits directly under the bar label and stops one pixel short of the middle; the beat box
        // starts one pixel past the middle, so a gap separates the two boxes.
        return ARect(0, BarLabelRect(layout).Bottom(), kHalf - 1, layout.fClockHeight);
    }

    ARect BarRect(const APatternClockScreen::Layout& layout)
    {
        const ARect box = BarBoxRect(layout);
        // The bar number's left edge is fBarInset left of the middle and it is 110 wide; fBar
        // right-justifies its text in it.
        return ARect(kHalf - layout.fBarInset, box.Top(), 110, box.Height());
    }

    ARect BeatBoxRect(const APatternClockScreen::Layout& layout)
    {
        const ARect box = BarBoxRect(layout);
        return ARect(kHalf + 1, box.Top(), kHalf - 1, box.Height());
    }
}

// Every box is declared before the texts that name it as parent, so it is already constructed when
// they receive it. The kit name starts 2 pixels right of the type label and is W - T - 3 wide, so
// it ends where the box ends: box.Left + 1 + T + 2 + (W - T - 3) = box.Left + W. The beat number
// mirrors the bar number about the middle, since its left is kHalf + (kHalf - bar right): a bar
// number from kHalf - 100 to kHalf + 10 gives a beat number from kHalf - 10 to kHalf + 100. The
// beat total sits 4 pixels in from the right edge.
APatternClockScreen::APatternClockScreen(const Layout& layout)
    : fPatternName(layout.fName, "no name", layout.fNameJustification, this),
      fKitLocationIcon(IconRect(layout), "Kit", this),
      fKitBox(KitBoxRect(layout), this, kDisplayColorDeepBlue),
      fTrackTypeLabel(TypeLabelRect(layout), "Kit", kJustifyLeft, &fKitBox),
      fKitName(ARect(TypeLabelRect(layout).Right() + 2, TypeLabelRect(layout).Top(),
                     KitBoxRect(layout).Width() - layout.fTrackTypeWidth - 3, TypeLabelRect(layout).Height()),
               "no name", kJustifyLeft, &fKitBox),
      fBankBox(BankBoxRect(layout), this, kDisplayColorDeepBlue),
      fBankLabel(BankLabelRect(layout), "Bank", kJustifyLeft, &fBankBox),
      fBank(ARect(BankLabelRect(layout).Right(), BankLabelRect(layout).Top(), 24, BankLabelRect(layout).Height()), "16",
            kJustifyLeft, &fBankBox),
      fBarLabel(BarLabelRect(layout), " Bar", kJustifyLeft, this),
      fBeatLabel(ARect(BarLabelRect(layout).Right(), BarLabelRect(layout).Top(), kHalf, layout.fBarLabelHeight), "Beat ",
                 kJustifyRight, this),
      fBarBox(BarBoxRect(layout), this, kDisplayColorSteelBlue),
      fBarTotal(ARect(APoint(2, BarBoxRect(layout).Top() + 4), kBeatClockTotalsSize), "000", kJustifyLeft, &fBarBox),
      fBar(BarRect(layout), "000", kJustifyRight, &fBarBox),
      fBeatBox(BeatBoxRect(layout), this, kDisplayColorSteelBlue),
      fBeat(ARect(kHalf + (kHalf - BarRect(layout).Right()), BeatBoxRect(layout).Top(), BarRect(layout).Width(),
                  BeatBoxRect(layout).Height()),
            "00", kJustifyLeft, &fBeatBox),
      fBeatTotal(ARect(APoint(kWidth - (kBeatClockTotalsSize.fWidth + 4), BeatBoxRect(layout).Top() + layout.fBeatTotalDrop),
                       kBeatClockTotalsSize),
                 "00", kJustifyRight, &fBeatBox)
{
}

APatternClockScreen::~APatternClockScreen() = default;

void APatternClockScreen::DrawKitRowAndClock(int clockTextHeight)
{
    // Each box is added ahead of the texts it holds, and each widget is styled as it is added; a
    // text height of 0, as here, leaves the text size alone.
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
    // The two clock tabs get no erase, a black erase colour and a dark-gray frame; Display later
    // draws over parts of that frame in that black erase colour.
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
    // Only the bar and beat numbers take the caller's height; the two totals stay at 16.
    Style(fBar, true, kDisplayColorSteelBlue, kDisplayColorWhite, false, clockTextHeight);
    fDrawGroup.AddWidget(&fBeatBox);
    fDrawGroup.AddWidget(&fBeat);
    Style(fBeat, true, kDisplayColorSteelBlue, kDisplayColorWhite, false, clockTextHeight);
    fDrawGroup.AddWidget(&fBeatTotal);
    Style(fBeatTotal, true, kDisplayColorSteelBlue, kDisplayColorWhite, false, 16);
}

void APatternClockScreen::Display(ADisplay& display)
{
    PreDraw(display);
    fDrawGroup.Draw(display);
    // Runs after the group so its lines land on top of the label frames the group has just drawn.
    FixBeatClockLabelFrames(fBarLabel, fBeatLabel, display);
    PostDraw(display);
}

void APatternClockScreen::SetPatternName(const std::string& name)
{
    fPatternName.SetText(name);
}

void APatternClockScreen::SetBank(const std::string& bank)
{
    fBank.SetText(bank);
}

void APatternClockScreen::ShowKit(const std::string& kit, bool kitFound, const AFilesystem& filesystem)
{
    ShowKitName(fKitName, kit, kitFound);
    // The icon is marked dirty so the new location image is repainted at the next draw.
    fKitLocationIcon.SetImage(filesystem.LocationImage());
    fKitLocationIcon.SetDirty();
}

void APatternClockScreen::SetBarAndBeat(const std::string& bar, const std::string& beat)
{
    // Also called on the port-timer thread, so one lock is held across both texts and a paint
    // never shows a new bar next to an old beat.
    const ADrawingLock lock;
    fBar.SetText(bar);
    fBeat.SetText(beat);
}

void APatternClockScreen::SetBarAndBeatTotals(const std::string& bars, const std::string& beats)
{
    // Runs only on the firmware thread, so it takes no lock.
    fBarTotal.SetText(bars);
    fBeatTotal.SetText(beats);
}

void APatternClockScreen::SelectPattern(bool on)
{
    SelectField(fPatternName, on);
}
