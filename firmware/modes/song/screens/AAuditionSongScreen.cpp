/*
 * Lays out and draws song mode's audition screen: a song-name banner, a bar and beat readout
 * around x 250, and a pattern table under a header table. The setters change cell text and ignore
 * rows at or past kRows. Selecting the song name clears the F buttons and the table, and selecting
 * an F button deselects the name.
 */
#include "firmware/modes/song/screens/AAuditionSongScreen.h"

#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/widgets/AScreenHeader.h"

namespace
{
    // Centre line of the time readout. The bar box runs from 197 to 251 and the beat box starts at
    // 250, so their frames overlap by a pixel. The bar label ends at 197, where the bar box
    // begins.
    constexpr int kHalf = 250;
    constexpr int kTimeTop = 74;
    constexpr int kTimeHeight = 24;

    void StyleTime(AScreenText& text)
    {
        text.SetErase(true);
        text.SetTextSizeInPixels(18);
        text.SetFrameColor(kDisplayColorDarkGray);
        text.Frame(true, 1);
    }

    void StyleLabel(AScreenText& text)
    {
        text.SetErase(false);
        text.SetTextSizeInPixels(18);
        text.SetTextColor(kDisplayColorGray);
        text.SetFrameColor(kDisplayColorDarkGray);
        text.Frame(true, 1);
    }
}

AAuditionSongScreen::AAuditionSongScreen()
    : fSongName(ARect(0, 29, 500, 45), "no song", kJustifyCentred, this),
      fBar(ARect(kHalf - 53, kTimeTop, 54, kTimeHeight), "001", kJustifyHorizontallyCentred, this),
      fBeat(ARect(kHalf, kTimeTop, 47, kTimeHeight), "01", kJustifyHorizontallyCentred, this),
      fBarLabel(ARect(0, kTimeTop, kHalf - 54 + 1, kTimeHeight), "Bar ", kJustifyRight, this),
      fBeatLabel(ARect(kHalf + 47, kTimeTop, kHalf - 47, kTimeHeight), " Beat", this),
      fHeaderTable(ARect(0, 98, 313, 25), this),
      fPatternTable(ARect(0, 123, 313, 83), this)
{
    fSongName.SetErase(true);
    fSongName.SetEraseColor(kDisplayColorDeepBlue);
    fSongName.SetTextSizeInPixels(28);
    fSongName.SetHas3dLook(true);
    StyleTime(fBar);
    StyleTime(fBeat);
    StyleLabel(fBarLabel);
    StyleLabel(fBeatLabel);
    SetFButtonsLabelOnly(true);
    SetTitle(" AUDITION SONG");
    SetHeaderModeIcon(AScreenHeader::kSongModeIconId);
    LayoutTable(fHeaderTable, fPatternTable, Size().fWidth);
}

AAuditionSongScreen::~AAuditionSongScreen() = default;

void AAuditionSongScreen::Display(ADisplay& display)
{
    PreDraw(display);
    Header().Draw(display);
    fSongName.Draw(display);
    fBarLabel.Draw(display);
    fBar.Draw(display);
    fBeat.Draw(display);
    fBeatLabel.Draw(display);
    fHeaderTable.Draw(display);
    fPatternTable.Draw(display);
    // Close the time line into a box open at the top.
    const ADisplayState saved = display.State();
    // The lines are drawn in the label's erase colour, and the saved display state is restored
    // after them, so later drawing keeps its own colour.
    display.SetColor(fBarLabel.EraseColor());
    const ARect& bar = fBarLabel.Bounds();
    const ARect& beat = fBeatLabel.Bounds();
    const APoint first(bar.Left(), bar.Bottom() - 1);
    const APoint second(beat.Right() - 1, bar.Bottom() - 1);
    display.MoveTo(first);
    display.LineTo(second);
    display.MoveTo(second);
    display.LineTo(APoint(beat.Right() - 1, beat.Top()));
    display.MoveTo(APoint(bar.Left(), beat.Top()));
    display.LineTo(first);
    display.SetState(saved);
    PostDraw(display);
}

void AAuditionSongScreen::SelectFButton(FButtonIndex index)
{
    // A negative index selects no button, so the other buttons and the song name are cleared only
    // for a real button.
    if (index >= 0)
    {
        DeselectFButtons();
        SelectSongName(0, false);
    }
    AScreen::SelectFButton(index);
}

void AAuditionSongScreen::SetSongName(const std::string& name)
{
    fSongName.SetText(name);
}

void AAuditionSongScreen::SetPatternPart(unsigned long row, const std::string& text)
{
    if (row < kRows)
        fPatternTable.CellAt(row, 0)->SetText(text);
}

void AAuditionSongScreen::SetPatternName(unsigned long row, const std::string& text, bool exists)
{
    if (row >= kRows)
        return;
    AScreenText* cell = fPatternTable.CellAt(row, 1);
    cell->SetText(text);
    // Red marks a pattern whose file does not exist.
    cell->SetTextColor(exists ? kDisplayColorWhite : kDisplayColorRed);
}

void AAuditionSongScreen::SetPatternRepeatCount(unsigned long row, const std::string& count, const std::string& current)
{
    if (row >= kRows)
        return;
    fPatternTable.CellAt(row, 2)->SetText(count);
    fPatternTable.CellAt(row, 3)->SetText(current);
}

void AAuditionSongScreen::SetTime(const std::string& bar, const std::string& beat)
{
    fBar.SetText(bar);
    fBeat.SetText(beat);
}

bool AAuditionSongScreen::SelectSongName(unsigned long, bool select)
{
    if (select)
    {
        // The base version is called directly, bypassing this class's override, and -1 leaves no F
        // button selected.
        AScreen::SelectFButton(FButtonIndex(-1));
        fSongName.Select(true);
        fPatternTable.Deselect();
    }
    else
    {
        fSongName.Select(false);
    }
    // Returns the requested selection state unchanged.
    return select;
}
