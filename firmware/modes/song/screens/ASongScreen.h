#pragma once

#include "firmware/lcd/screens/AScreen.h"
#include "firmware/lcd/widgets/AScreenHeaderMixin.h"
#include "firmware/lcd/widgets/AScreenTable.h"
#include "firmware/lcd/widgets/AScreenText.h"

#include <string>

// The base of song mode's two screens: the song's name, rows of pattern entries (part
// number, pattern name, loops and current loop), the play position, and the selection of the
// name or one cell. Passive views: song mode fills the rows and chooses the selection. A row
// at or beyond NumberOfDisplayedPatterns() is ignored.
class ASongScreen : public AScreen, public AScreenHeaderMixin
{
public:
    ASongScreen();
    ~ASongScreen() override;

    virtual void SetSongName(const std::string& name) = 0;
    virtual int NumberOfDisplayedPatterns() const = 0;
    virtual void SetPatternPart(unsigned long row, const std::string& text) = 0;
    // The name in white, or in red when its file does not exist.
    virtual void SetPatternName(unsigned long row, const std::string& text, bool exists) = 0;
    virtual void SetPatternRepeatCount(unsigned long row, const std::string& count, const std::string& current) = 0;
    virtual void SetTime(const std::string& bar, const std::string& beat) = 0;
    // Does nothing here; answers the flag.
    virtual bool SelectSongName(unsigned long row, bool select);
    virtual bool SelectPatternIndex(unsigned long row, bool select) = 0;
    virtual bool SelectPatternName(unsigned long row, bool select) = 0;
    virtual bool SelectPatternRepeatCount(unsigned long row, bool select) = 0;

protected:
    // The caption row and the entry table: captions 41, width − 96 and 53 wide, entry columns
    // 41, width − 96, 26 and 26, one pixel apart.
    template <unsigned long Rows>
    static void LayoutTable(AScreenTable<AScreenText, 1, 3>& captions, AScreenTable<AScreenText, Rows, 4>& entries,
                            int width);
};

template <unsigned long Rows>
void ASongScreen::LayoutTable(AScreenTable<AScreenText, 1, 3>& captions, AScreenTable<AScreenText, Rows, 4>& entries,
                              int width)
{
    const unsigned long captionWidths[3] = {41, static_cast<unsigned long>(width - 96), 53};
    const int tableWidth = 41 + (width - 96) + 53 + 3;
    const ARect captionBounds = captions.Bounds();
    captions.SetBounds(ARect(captionBounds.Left(), captionBounds.Top(), tableWidth, captionBounds.Height()));
    const ARect entryBounds = entries.Bounds();
    entries.SetBounds(ARect(entryBounds.Left(), entryBounds.Top(), tableWidth, entryBounds.Height()));

    AScreenText caption(ARect(captionBounds.Left(), captionBounds.Top(), 41, 25), "", kJustifyHorizontallyCentred,
                        nullptr);
    caption.SetErase(true);
    caption.SetEraseColor(kDisplayColorDeepBlue);
    caption.SetHas3dLook(true);
    caption.SetTextSizeInPixels(16);
    caption.SetTextColor(kDisplayColorSilver);
    captions.Layout(&caption, captionWidths, 1);
    captions.CellAt(0, 0)->SetText("Part");
    captions.CellAt(0, 1)->SetText("Pattern");
    captions.CellAt(0, 2)->SetText("Loops");

    AScreenText cell(caption);
    cell.SetBounds(ARect(entryBounds.Left(), entryBounds.Top(), 41, 25));
    cell.SetEraseColor(kDisplayColorSteelBlue);
    cell.SetTextSizeInPixels(18);
    cell.SetTextColor(kDisplayColorWhite);
    const unsigned long entryWidths[4] = {41, static_cast<unsigned long>(width - 96), 26, 26};
    entries.Layout(&cell, entryWidths, 1);
    entries.SetEraseColorForColumn(0, kDisplayColorDeepBlue);
    entries.SetTextColorForColumn(0, kDisplayColorSilver);
    captions.SetJustificationForColumn(1, kJustifyLeft);
    entries.SetJustificationForColumn(1, kJustifyLeft);
}
