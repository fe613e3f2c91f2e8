#pragma once

#include "firmware/lcd/widgets/AScreenWidget.h"

#include <cstdint>

// One step of one pad in the step-edit grid: filled when notes sound in the step (another
// colour for several), a tie line when a note runs on into a neighbouring step, a mark on the
// right edge where a beat or bar begins after it, and the sides of the grid lines it owns.
// The grid copies a prototype cell into every place, so cells are copyable.
class ANoteCell : public AScreenWidget
{
public:
    // Bits; AddNote ORs them, so a note from the previous step and one into the next make
    // kTieThrough.
    enum NoteTie
    {
        kNoTie = 0,
        kTieToNext = 1,
        kTieFromPrevious = 2,
        kTieThrough = 3
    };
    enum FrameSide : unsigned char
    {
        kFrameLeft = 1,
        kFrameRight = 2,
        kFrameTop = 4,
        kFrameBottom = 8
    };

    // Bounds (0, 0, 10, 10), no parent, cyan notes, red for several, deep-blue background and a
    // steel-blue frame on the left and top.
    ANoteCell();
    ANoteCell(const ARect& bounds, AScreenWidget* parent, DisplayColors frameColor, DisplayColors noteColor,
              DisplayColors multipleNoteColor, DisplayColors eraseColor);
    ~ANoteCell() override;

    // Erasing on, a one-pixel frame, and the three colours.
    void InitColors(DisplayColors pen, DisplayColors erase, DisplayColors frame);
    void AddNote(NoteTie tie);
    // No notes, no ties, no marks; sides and colours stay.
    void Clear();
    void SetBarStart(bool on);
    void SetBeatStart(bool on);
    // Shows at the next redraw; does not mark the cell dirty.
    void SetFrameSides(unsigned char sides) { fFrameSides = sides; }

    uint32_t NoteCount() const { return fNoteCount; }
    int Ties() const { return fTies; }
    bool BarStart() const { return fBarStart; }
    bool BeatStart() const { return fBeatStart; }
    unsigned char FrameSides() const { return fFrameSides; }
    // Where the note fill goes: the bounds less 2 pixels each side, one taller, and one wider
    // unless the right side is drawn.
    ARect InnerRect() const;

    void Draw(ADisplay& display) override;

private:
    uint32_t fNoteCount = 0;
    int fTies = kNoTie;
    bool fBarStart = false;
    bool fBeatStart = false;
    DisplayColors fSingleNoteColor = kDisplayColorCyan;
    DisplayColors fMultipleNoteColor = kDisplayColorRed;
    unsigned char fFrameSides = kFrameLeft | kFrameTop;
};
