/*
 * Builds the audition screen's widgets once, in the constructor: a kit-name row, a bank row, a
 * dark panel and thirteen pad widgets laid out as a one-octave keyboard. After that, calls only
 * change text, a pad's group icon or the selection. Display paints the header, the rows, the panel
 * and then the pads. Selecting the kit name clears the soft keys, and selecting a soft key clears
 * the kit name.
 */
#include "firmware/modes/kit/mode/AAuditionKitScreen.h"

#include "base/util/Utility.h"
#include "firmware/modes/kit/mode/KitScreenLayout.h"

using KitScreenLayout::Style;

namespace
{
    constexpr int kHeader = AScreenHeaderMixin::kHeaderHeight;
    constexpr int kPadWidth = 33;
    constexpr int kPadHeight = 50;

    bool IsBlackKey(int pad)
    {
        // Pads 1, 3, 6, 8 and 10 sit in the raised row; every other pad sits in the lower row at y
        // 150.
        return pad == 1 || pad == 3 || pad == 6 || pad == 8 || pad == 10;
    }
}

AAuditionKitScreen::AAuditionKitScreen(const std::string& name)
    : fKitName(ARect(0, kHeader, Size().fWidth, 45), "<no kit>", kJustifyCentredLeft, this),
      fBankLabel(ARect(0, kHeader + 45, Size().fWidth / 6, 24), "Bank", kJustifyHorizontallyCentred, this),
      fBankValue(ARect(Size().fWidth / 6, kHeader + 45, Size().fWidth - Size().fWidth / 6, 24), "1", this),
      fPanel(ARect(0, kHeader + 69, Size().fWidth, 108), this, kDisplayColorBlack)
{
    SetFButtonsLabelOnly(true);
    SetTitle(" AUDITION " + Utility::UpperCase(name));
    Style(fKitName, 28, kDisplayColorDeepBlue, kDisplayColorWhite, true);
    Style(fBankLabel, 16, kDisplayColorDeepBlue, kDisplayColorSilver, true);
    Style(fBankValue, 16, kDisplayColorDeepBlue, kDisplayColorWhite, true);
    fPanel.SetEraseColor(kDisplayColorSteelBlue);

    // The keyboard is centred on a 272-pixel span: the last pad, 12, starts 238 pixels from the
    // first and is 33 wide, so the pads end 271 pixels in.
    int x = (Size().fWidth - 272) / 2;
    int y = 150;
    for (int pad = 0; pad < kPadCount; ++pad)
    {
        if (pad > 0)
        {
            // Each ordinary step moves half a key right. A raised pad also moves up one pad
            // height, and the next lower pad moves back down. So the lower row advances 34 per pad
            // and the raised pads sit over the gaps. Pads 5 and 12 follow a lower pad with no
            // raised pad between. They move a full width plus one pixel and keep the row: pad 4 at
            // x + 68 gives pad 5 at x + 102.
            if (IsBlackKey(pad))
            {
                x += 17;
                y -= kPadHeight;
            }
            else if (pad == 5 || pad == 12)
            {
                x += kPadWidth + 1;
            }
            else
            {
                x += 17;
                y += kPadHeight;
            }
        }
        fPads[pad].reset(new AMiniPad(ARect(x, y, kPadWidth, kPadHeight), pad, IsBlackKey(pad), this));
        fPads[pad]->SetErase(true);
        fPads[pad]->SetEraseColor(kDisplayColorSteelBlue);
        fPads[pad]->SetColor(kDisplayColorDeepBlue);
    }
}

AAuditionKitScreen::~AAuditionKitScreen()
{
    for (std::unique_ptr<AMiniPad>& pad : fPads)
        pad.reset();
}

void AAuditionKitScreen::SetKitName(const std::string& name)
{
    fKitName.SetText(name);
}

void AAuditionKitScreen::SetPadInfo(const std::string&, const std::string&, const std::string&, bool,
                                    const std::string&)
{
}

void AAuditionKitScreen::SetBank(int bank)
{
    fBankValue.SetText(std::to_string(bank));
}

void AAuditionKitScreen::SelectKitName(bool selected)
{
    fKitName.Select(selected);
    // Index -1 clears any soft key. The override's deselect branch needs an index of 0 or more, so
    // the kit name stays selected and the two methods do not call each other in a loop.
    if (selected)
        SelectFButton(FButtonIndex(-1));
}

void AAuditionKitScreen::SelectPadName(bool)
{
}

void AAuditionKitScreen::SelectCategory(bool)
{
}

void AAuditionKitScreen::SelectSampleName(bool)
{
}

void AAuditionKitScreen::SelectLayer(bool)
{
}

void AAuditionKitScreen::SetTitle(const std::string& title)
{
    AScreenHeaderMixin::SetTitle(title);
}

void AAuditionKitScreen::SetGroupForPad(int pad, const std::string& group)
{
    // Indices outside 0 to 12 return early, so fPads is never read past its thirteen entries.
    if (pad < 0 || pad >= kPadCount)
        return;
    fPads[pad]->SetGroup(group);
}

void AAuditionKitScreen::SelectFButton(FButtonIndex index)
{
    if (index >= 0)
        SelectKitName(false);
    AScreen::SelectFButton(index);
}

void AAuditionKitScreen::Display(ADisplay& display)
{
    PreDraw(display);
    Header().Draw(display);
    fKitName.Draw(display);
    fBankLabel.Draw(display);
    fBankValue.Draw(display);
    fPanel.Draw(display);
    // The pads are drawn after fPanel so that they paint over its background.
    for (std::unique_ptr<AMiniPad>& pad : fPads)
        pad->Draw(display);
    PostDraw(display);
}
