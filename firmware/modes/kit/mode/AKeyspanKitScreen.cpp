/*
 * Builds the keyspan screen as a fixed layout of widgets under the header: two rows of labels and
 * values for the pad, sample, bank and group, then a steel-blue panel holding the start and end
 * bank labels, two mini pads and an arrow between them. The setters only push text, colours or pad
 * numbers into those widgets, and the selection calls change nothing. Display then paints
 * everything in one fixed order between PreDraw and PostDraw.
 */
#include "firmware/modes/kit/mode/AKeyspanKitScreen.h"

#include "firmware/modes/kit/mode/KitScreenLayout.h"

using KitScreenLayout::Style;

namespace
{
    // Every row's y position is counted from the bottom of the header.
    constexpr int kHeader = AScreenHeaderMixin::kHeaderHeight;
}

// The rows sit at kHeader (28 high), kHeader + 28 (24 high) and the panel at kHeader + 52 (100
// high). The sample name starts at x 181 and is Size().fWidth - 182 wide, so it ends one pixel
// short of the right edge. The group name starts at 141 and is Size().fWidth - 142 wide, so it
// ends there too.
AKeyspanKitScreen::AKeyspanKitScreen()
    : fKitName(ARect(80, 0, KitScreenLayout::KitNameWidth(Size().fWidth, kHeader), kHeader), "<none>", this),
      fPadLabel(ARect(0, kHeader, 40, 28), "Pad", this),
      fPadName(ARect(40, kHeader, 40, 28), "no pad", this),
      fSampleLabel(ARect(81, kHeader, 100, 28), "Sample ", this),
      fSampleName(ARect(181, kHeader, Size().fWidth - 100 - 40 - 40 - 2, 28), "no sound ", this),
      fBankLabel(ARect(0, kHeader + 28, 50, 24), "Bank", this),
      fBankValue(ARect(50, kHeader + 28, 30, 24), "0", this),
      fGroupLabel(ARect(81, kHeader + 28, 60, 24), "Group", this),
      fGroupName(ARect(141, kHeader + 28, Size().fWidth - 60 - 30 - 50 - 2, 24), "no group", this),
      fPanel(ARect(0, kHeader + 52, Size().fWidth, 100), this, kDisplayColorBlack),
      fStartBank(ARect(40, kHeader + 62, 70, 20), "Bank 0", this),
      fStartPad(ARect(50, kHeader + 82, 33, 40), 0, true, this),
      fEndBank(ARect(270, kHeader + 62, 70, 20), "Bank 0", this),
      fEndPad(ARect(280, kHeader + 82, 33, 40), 0, true, this),
      fArrow(ARect(93, kHeader + 97, 177, 20), "---------------------------------->", kJustifyHorizontallyCentred,
             this)
{
    Header().ShowLocation(false);
    SetTitle("EDIT");
    Style(fKitName, 18, kDisplayColorBlack, kDisplayColorWhite, false);
    Style(fPadLabel, 16, kDisplayColorDeepBlue, kDisplayColorSilver, true);
    Style(fPadName, 20, kDisplayColorDeepBlue, kDisplayColorWhite, true);
    Style(fSampleLabel, 16, kDisplayColorDeepBlue, kDisplayColorSilver, true);
    Style(fSampleName, 18, kDisplayColorDeepBlue, kDisplayColorWhite, true);
    Style(fBankLabel, 16, kDisplayColorDeepBlue, kDisplayColorSilver, true);
    Style(fBankValue, 18, kDisplayColorDeepBlue, kDisplayColorWhite, true);
    Style(fGroupLabel, 16, kDisplayColorDeepBlue, kDisplayColorSilver, true);
    Style(fGroupName, 18, kDisplayColorDeepBlue, kDisplayColorWhite, true);
    fPanel.SetEraseColor(kDisplayColorSteelBlue);
    Style(fStartBank, 16, kDisplayColorSteelBlue, kDisplayColorSilver, false);
    Style(fEndBank, 16, kDisplayColorSteelBlue, kDisplayColorSilver, false);
    Style(fArrow, 16, kDisplayColorSteelBlue, kDisplayColorBlack, false);
    // Both mini pads erase with the panel's steel blue, so they blend into it, and they draw the
    // note letter in black.
    for (AMiniPad* pad : {&fStartPad, &fEndPad})
    {
        pad->SetErase(true);
        pad->SetEraseColor(kDisplayColorSteelBlue);
        pad->SetColor(kDisplayColorBlack);
        pad->SetDrawNoteLetter(true);
    }
}

AKeyspanKitScreen::~AKeyspanKitScreen() = default;

void AKeyspanKitScreen::SetKitName(const std::string& name)
{
    fKitName.SetText(name);
}

void AKeyspanKitScreen::SetPadInfo(const std::string& padName, const std::string& category,
                                   const std::string& sampleName, bool sampleAvailable, const std::string&)
{
    fPadName.SetText(padName);
    fGroupName.SetText(category);
    // The colour is set again on every call, so a sample that was red turns white once it becomes
    // available.
    fSampleName.SetTextColor(sampleAvailable ? kDisplayColorWhite : kDisplayColorRed);
    fSampleName.SetText(sampleName);
}

void AKeyspanKitScreen::SetBank(int bank)
{
    fBankValue.SetText(std::to_string(bank));
}

// The selection flag is ignored, so the controller's highlight calls leave this screen as it is;
// the same holds for the four calls that follow.
void AKeyspanKitScreen::SelectKitName(bool)
{
}

void AKeyspanKitScreen::SelectPadName(bool)
{
}

void AKeyspanKitScreen::SelectCategory(bool)
{
}

void AKeyspanKitScreen::SelectSampleName(bool)
{
}

void AKeyspanKitScreen::SelectLayer(bool)
{
}

void AKeyspanKitScreen::SetTitle(const std::string& title)
{
    // Forwards to the header mixin's title.
    AScreenHeaderMixin::SetTitle(title);
}

void AKeyspanKitScreen::SetStartNote(int note)
{
    fStartPad.SetPadNumber(note);
}

void AKeyspanKitScreen::SetEndNote(int note)
{
    fEndPad.SetPadNumber(note);
}

void AKeyspanKitScreen::SetStartBank(int bank)
{
    // For bank 3 this shows "Bank 3".
    fStartBank.SetText("Bank " + std::to_string(bank));
}

void AKeyspanKitScreen::SetEndBank(int bank)
{
    fEndBank.SetText("Bank " + std::to_string(bank));
}

// The panel is drawn after the info rows and before the bank labels, pads and arrow, so its fill
// lies under them instead of covering them.
void AKeyspanKitScreen::Display(ADisplay& display)
{
    PreDraw(display);
    Header().Draw(display);
    for (AScreenText* text : {&fKitName, &fPadLabel, &fPadName, &fSampleLabel, &fSampleName, &fBankLabel,
                              &fBankValue, &fGroupLabel, &fGroupName})
        text->Draw(display);
    fPanel.Draw(display);
    fStartBank.Draw(display);
    fEndBank.Draw(display);
    fStartPad.Draw(display);
    fEndPad.Draw(display);
    fArrow.Draw(display);
    PostDraw(display);
}
