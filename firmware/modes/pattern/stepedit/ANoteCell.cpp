/*
 * Draws one step-edit grid cell from its note count, tie bits and beat or bar mark. AddNote, Clear
 * and the mark setters change that state and mark the cell dirty. Draw repaints only a dirty cell,
 * in layers: background, the frame sides the cell owns, 3D look and selection frame, the start
 * mark, the note fill inside InnerRect, and last the tie line. Each colour change inside Draw is
 * undone from a saved display state.
 */
#include "firmware/modes/pattern/stepedit/ANoteCell.h"

#include "firmware/lcd/display/ADisplay.h"

ANoteCell::ANoteCell() : AScreenWidget(ARect(0, 0, 10, 10))
{
    InitColors(kDisplayColorCyan, kDisplayColorDeepBlue, kDisplayColorSteelBlue);
    Clear();
    // Sets the sides directly, to the same effect as SetFrameSides; the single- and multiple-note
    // colours keep their member defaults, cyan and red.
    fFrameSides = kFrameLeft | kFrameTop;
}

ANoteCell::ANoteCell(const ARect& bounds, AScreenWidget* parent, DisplayColors frameColor, DisplayColors noteColor,
                     DisplayColors multipleNoteColor, DisplayColors eraseColor)
    : AScreenWidget(bounds, parent), fSingleNoteColor(noteColor), fMultipleNoteColor(multipleNoteColor)
{
    // The note colour also serves as the pen colour.
    InitColors(noteColor, eraseColor, frameColor);
    Clear();
    SetFrameSides(kFrameLeft | kFrameTop);
}

ANoteCell::~ANoteCell() = default;

void ANoteCell::InitColors(DisplayColors pen, DisplayColors erase, DisplayColors frame)
{
    SetErase(true);
    SetColor(pen);
    SetEraseColor(erase);
    Frame(true, 1);
    SetFrameColor(frame);
}

void ANoteCell::AddNote(NoteTie tie)
{
    // Each call counts one more note, and from two notes on the fill uses the multiple-note
    // colour. Tie bits only accumulate, so after kTieFromPrevious and kTieToNext the cell shows
    // kTieThrough until Clear.
    ++fNoteCount;
    fTies |= tie;
    SetDirty();
}

void ANoteCell::Clear()
{
    fNoteCount = 0;
    fTies = kNoTie;
    fBarStart = false;
    fBeatStart = false;
    SetDirty();
}

void ANoteCell::SetBarStart(bool on)
{
    fBarStart = on;
    SetDirty();
}

void ANoteCell::SetBeatStart(bool on)
{
    fBeatStart = on;
    SetDirty();
}

ARect ANoteCell::InnerRect() const
{
    const ARect& b = Bounds();
    // For bounds (0, 0, 10, 10) this gives left 2, top 2 and height 7, with width 7, or 6 when the
    // right side is drawn.
    const int extraWidth = (fFrameSides & kFrameRight) != 0 ? 0 : 1;
    return ARect(b.Left() + 2, b.Top() + 2, b.Width() - 4 + extraWidth, b.Height() - 4 + 1);
}

void ANoteCell::Draw(ADisplay& display)
{
    // A clean cell draws nothing, so a change shows only if its setter marks the cell dirty;
    // SetFrameSides does not.
    if (!IsDirty())
        return;
    const ADisplayState saved = display.State();
    ApplyColors(display);
    const ARect& b = Bounds();
    display.EraseRect(b);

    {
        const ADisplayState sides = display.State();
        display.SetColor(FrameColor());
        display.SetLineWidth(1);
        const APoint topLeft(b.Left(), b.Top());
        const APoint bottomLeft(b.Left(), b.Bottom());
        const APoint topRight(b.Right(), b.Top());
        const APoint bottomRight(b.Right(), b.Bottom());
        const struct
        {
            unsigned char side;
            APoint from;
            APoint to;
        } lines[] = {{kFrameLeft, topLeft, bottomLeft},
                     {kFrameTop, topLeft, topRight},
                     {kFrameRight, bottomRight, topRight},
                     {kFrameBottom, bottomRight, bottomLeft}};
        // Only the sides whose bits are set are drawn, each from one corner to the next.
        for (const auto& line : lines)
            if ((fFrameSides & line.side) != 0)
            {
                display.MoveTo(line.from);
                display.LineTo(line.to);
            }
        display.SetState(sides);
    }
    Draw3dLook(display);
    DrawSelectionFrame(display);

    ARect inner = InnerRect();
    if (fBarStart || fBeatStart)
    {
        const ADisplayState mark = display.State();
        // A bar start wins over a beat start, 3 pixels wide against 1. The fill is narrowed by the
        // same width so it stops short of the mark, which is drawn one pixel in from the right
        // edge.
        const int width = fBarStart ? 3 : 1;
        inner = ARect(inner.Left(), inner.Top(), inner.Width() - width, inner.Height());
        display.SetColor(FrameColor());
        display.SetLineWidth(width);
        display.MoveTo(APoint(b.Right() - 1, b.Top()));
        display.LineTo(APoint(b.Right() - 1, b.Bottom()));
        display.SetState(mark);
    }

    if (fNoteCount > 0)
    {
        const ADisplayState fill = display.State();
        // One note gives the single-note colour, and two or more give the multiple-note colour.
        display.SetColor(fNoteCount == 1 ? fSingleNoteColor : fMultipleNoteColor);
        display.FillRect(inner);
        display.SetState(fill);
    }

    // Ties go one pixel above the fill, in the pen in force after ApplyColors. Through spans the
    // full width, from-previous runs from the left edge to the fill's right, and to-next runs from
    // the fill's left to the right edge; kNoTie draws nothing.
    const int tieY = inner.Top() - 1;
    display.SetLineWidth(1);
    switch (fTies)
    {
    case kTieThrough:
        display.MoveTo(APoint(b.Left(), tieY));
        display.LineTo(APoint(b.Right(), tieY));
        break;
    case kTieFromPrevious:
        display.MoveTo(APoint(b.Left(), tieY));
        display.LineTo(APoint(inner.Right(), tieY));
        break;
    case kTieToNext:
        display.MoveTo(APoint(inner.Left(), tieY));
        display.LineTo(APoint(b.Right(), tieY));
        break;
    default:
        break;
    }
    ClearDirty();
    display.SetState(saved);
}
