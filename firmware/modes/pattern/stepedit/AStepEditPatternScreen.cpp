/*
 * Builds and drives the step-edit screen. The constructor places and styles every widget, fills
 * the selection and draw groups, and lays out the pad header and the step grid. ConfigureStepTime
 * sets the window state that every tick, column and play-position conversion reads: first tick,
 * ticks per column, track length, and columns per beat and per bar. It must run before
 * InitStepTable and RepresentEvent so that the marks and ties match the window. Display draws the
 * widget group and then the play-position line over it. The selecting, play-position, drawing and
 * note-marking methods catch the table's AImplementationException, so a cell or column outside the
 * grid changes nothing there.
 */
#include "firmware/modes/pattern/stepedit/AStepEditPatternScreen.h"

#include "base/errors/AImplementationException.h"
#include "firmware/core/framework/ValueFormatters.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/midi/ATimeSignature.h"
#include "firmware/modes/pattern/screens/ADrawingLock.h"
#include "firmware/modes/pattern/stepedit/AErrorDiffusionGenerator.h"
#include "base/files/AFilesystem.h"

#include <iostream>
#include <iterator>
#include <vector>

namespace
{
    // Divisions of a whole note per step division: off, then 1/4 to 1/64.
    constexpr unsigned long kDivisions[] = {30000, 4, 8, 12, 16, 24, 32, 48, 64};

    // Maps a quantize index to its divisor. An index outside the table falls back to entry 0, the
    // "off" divisor, instead of reading past the array.
    unsigned long Divisions(int quantizeIndex)
    {
        if (quantizeIndex < 0 || quantizeIndex >= static_cast<int>(std::size(kDivisions)))
            return kDivisions[0];
        return kDivisions[quantizeIndex];
    }
}

// Fields get their bounds, text, justification and parent here. Some widgets hang off another
// widget rather than the screen: the track number off its label, the type label and kit name off
// the kit box, and the bank off the bank box.
AStepEditPatternScreen::AStepEditPatternScreen()
    : fPatternName(ARect(80, 0, 377, 29), "no name", kJustifyLeft, this),
      fTrackLabel(ARect(0, 29, 34, 33), "Track", kJustifyCentredTop, this),
      fTrackNumber(ARect(4, 45, 25, 14), "16", kJustifyHorizontallyCentred, &fTrackLabel),
      fPadLabel(ARect(35, 29, 32, 33), "Pad", kJustifyCentredTop, this),
      fPadNote(ARect(37, 45, 28, 14), "C0", kJustifyHorizontallyCentred, this),
      fKitLocationIcon(ARect(68, 29, 21, 18), "Kit", this),
      fKitBox(ARect(90, 29, 323, 18), this, kDisplayColorDeepBlue),
      fTrackTypeLabel(ARect(91, 30, 23, 16), "Kit", kJustifyLeft, &fKitBox),
      fKitName(ARect(116, 30, 297, 16), "no name", kJustifyLeft, &fKitBox),
      fTempoLabel(ARect(414, 29, 30, 18), " BPM", kJustifyLeft, this),
      fTempo(ARect(444, 29, 57, 18), "120.00", kJustifyHorizontallyCentred, this),
      fBarLabel(ARect(68, 47, 41, 15), " Bar", kJustifyLeft, this),
      fBar(ARect(109, 47, 41, 15), "000", kJustifyCentredRight, this),
      fBeat(ARect(151, 47, 41, 15), "00", kJustifyVerticallyCentred, this),
      fBeatLabel(ARect(192, 47, 41, 15), "Beat ", kJustifyRight, this),
      fBankLabel(ARect(234, 47, 267, 15), "Bank", kJustifyRight, this),
      fBankBox(ARect(491, 62, 9, 119), this, kDisplayColorDeepBlue),
      fBank(ARect(492, 63, 7, 13), "16", kJustifyHorizontallyCentred, &fBankBox),
      fKitIcon(ARect(0, 62, 34, 35), "Kit", this),
      fOffsetLabel(ARect(0, 97, 34, 30), "Offset", kJustifyCentredTop, this),
      fOffsetGauge(ARect(3, 112, 28, 10), true, this),
      fVelocityLabel(ARect(0, 127, 34, 54), "Vel", kJustifyCentredTop, this),
      fVelocityGauge(ARect(12, 143, 11, 32), true, this),
      fPadHeader(ARect(35, 62, 32, 118), this),
      fStepTable(ARect(67, 62, 422, 118), this)
{
    Style(fPatternName, true, fHeader.EraseColor(), kDisplayColorWhite, false, 20);
    Style(fTrackLabel, true, kDisplayColorDeepBlue, kDisplayColorSilver, true, 12);
    Style(fTrackNumber, true, kDisplayColorBlack, kDisplayColorWhite, false, 12);
    Style(fPadLabel, true, kDisplayColorDeepBlue, kDisplayColorSilver, true, 12);
    Style(fPadNote, true, kDisplayColorBlack, kDisplayColorWhite, false, 12);
    Style(fKitLocationIcon, true, kDisplayColorDeepBlue, kDisplayColorWhite, true, 0);
    fKitBox.SetHas3dLook(true);
    Style(fTrackTypeLabel, true, kDisplayColorDeepBlue, kDisplayColorSilver, false, 12);
    Style(fKitName, true, kDisplayColorDeepBlue, kDisplayColorWhite, false, 14);
    Style(fTempoLabel, true, kDisplayColorDeepBlue, kDisplayColorSilver, true, 12);
    Style(fTempo, true, kDisplayColorDeepBlue, kDisplayColorWhite, true, 14);
    Style(fBarLabel, true, kDisplayColorDeepBlue, kDisplayColorSilver, true, 12);
    Style(fBar, true, kDisplayColorDeepBlue, kDisplayColorWhite, true, 12);
    Style(fBeat, true, kDisplayColorDeepBlue, kDisplayColorWhite, true, 12);
    Style(fBeatLabel, true, kDisplayColorDeepBlue, kDisplayColorSilver, true, 10);
    Style(fBankLabel, true, kDisplayColorDeepBlue, kDisplayColorSilver, true, 10);
    fBankBox.SetHas3dLook(true);
    Style(fBank, true, kDisplayColorBlack, kDisplayColorWhite, false, 8);
    Style(fKitIcon, true, kDisplayColorDeepBlue, kDisplayColorWhite, true, 0);
    Style(fOffsetLabel, true, kDisplayColorDeepBlue, kDisplayColorWhite, true, 10);
    Style(fVelocityLabel, true, kDisplayColorDeepBlue, kDisplayColorWhite, true, 10);
    // Both gauges share erase, fill and frame colours and start empty; only orientation and fill
    // origin differ below.
    for (AScreenGauge* gauge : {&fOffsetGauge, &fVelocityGauge})
    {
        gauge->SetErase(true);
        gauge->SetEraseColor(kDisplayColorDeepBlue);
        gauge->SetColor(kDisplayColorCyan);
        gauge->Frame(true, 1);
        gauge->SetFrameColor(kDisplayColorSteelBlue);
        gauge->SetValue(0.0f);
    }
    fOffsetGauge.SetOrientation(AScreenGauge::kHorizontal);
    // The offset gauge fills from its centre because SetOffset maps an offset of zero to 0.5.
    fOffsetGauge.FillFromCenter(true);
    fVelocityGauge.SetOrientation(AScreenGauge::kVertical);

    // Only these five widgets take part in field selection; the labels, icons and gauges never
    // become the selected field.
    for (AScreenWidget* field : {static_cast<AScreenWidget*>(&fPatternName), static_cast<AScreenWidget*>(&fTrackNumber),
                                 static_cast<AScreenWidget*>(&fTempo), static_cast<AScreenWidget*>(&fKitName),
                                 static_cast<AScreenWidget*>(&fStepTable)})
        fSelectionGroup.AddWidget(field);
    // The base class's header joins the draw group first, so Display draws it along with the
    // screen's own widgets.
    fDrawGroup.AddWidget(&fHeader);
    for (AScreenWidget* widget :
         std::vector<AScreenWidget*>{&fPatternName, &fTrackLabel, &fTrackNumber, &fPadLabel, &fPadNote,
                                     &fKitLocationIcon, &fKitBox, &fTrackTypeLabel, &fKitName, &fTempoLabel, &fTempo,
                                     &fBarLabel, &fBar, &fBeat, &fBeatLabel, &fBankBox, &fBankLabel, &fBank, &fKitIcon,
                                     &fOffsetLabel, &fOffsetGauge, &fVelocityLabel, &fVelocityGauge, &fPadHeader,
                                     &fStepTable})
        fDrawGroup.AddWidget(widget);

    fHeader.ShowLocation(false);
    SetTitle(" EDIT");
    SetHeaderModeIcon(AScreenHeader::kPatternModeIconId);
    // The layouts run last because they read the bounds of the pad header and step table, which
    // the initialiser list has already set.
    LayoutPadHeader();
    LayoutStepTable();
}

AStepEditPatternScreen::~AStepEditPatternScreen() = default;

void AStepEditPatternScreen::LayoutStepTable()
{
    // The column width is generally not whole. For a grid 422 wide, 422 / 19 is about 22.21, so
    // base is 22 and the remainder is about 0.21.
    const ARect& grid = fStepTable.Bounds();
    const float width = static_cast<float>(grid.Width()) / static_cast<float>(kColumns);
    const int base = static_cast<int>(width);
    ANoteCell prototype(ARect(grid.Left(), 0, base, 0), &fStepTable, kDisplayColorSlateBlue, kDisplayColorCyan,
                        kDisplayColorRed, kDisplayColorDeepBlue);
    // The generator gets the whole part and the remainder, and is called once per column to give
    // that column's width.
    Utility::AErrorDiffusionGenerator<int> widths(base, width - static_cast<float>(base));
    unsigned long columnWidths[kColumns];
    for (unsigned long& w : columnWidths)
        w = static_cast<unsigned long>(widths());
    fStepTable.Layout(&prototype, columnWidths, 0);
    fStepTable.SetCellSelectionColor(kDisplayColorYellow);
    fStepTable.ShowRowAndColumnAsSelected(true);
    // The grid starts with its top-left cell selected.
    fStepTable.SelectCell(0, 0, true);
}

void AStepEditPatternScreen::LayoutPadHeader()
{
    const ARect& header = fPadHeader.Bounds();
    // One prototype cell spans the header's full width; Layout builds the 13 rows from it.
    APadCell prototype(ARect(header.Left(), 0, header.Width(), 0), &fPadHeader);
    prototype.SetErase(true);
    prototype.SetEraseColor(kDisplayColorSlateBlue);
    const unsigned long widths[] = {static_cast<unsigned long>(header.Width())};
    fPadHeader.Layout(&prototype, widths, 0);
    // Row 0 is pad 12 and row 12 is pad 0, because NoteForRow returns 12 - row. Even rows round
    // their top corners and odd rows their bottom corners.
    for (unsigned long row = 0; row < kRows; ++row)
    {
        APadCell* cell = fPadHeader.CellAt(row, 0);
        char buffer[8];
        cell->SetName(PadIndexFormatter(static_cast<int>(NoteForRow(row)), buffer, sizeof buffer));
        cell->SetDirection(row % 2 == 1 ? APadCell::kPadDirectionDown : APadCell::kPadDirectionUp);
    }
    fPadHeader.Frame(true, 1);
    fPadHeader.SetFrameColor(kDisplayColorSlateBlue);
}

void AStepEditPatternScreen::Display(ADisplay& display)
{
    // The play-position line is drawn after the group so that it lies over the grid cells, and
    // before PostDraw.
    PreDraw(display);
    fDrawGroup.Draw(display);
    DrawPlayPosition(display);
    PostDraw(display);
}

void AStepEditPatternScreen::SetPatternName(const std::string& name)
{
    fPatternName.SetText(name);
}

void AStepEditPatternScreen::SetBank(const std::string& bank)
{
    fBank.SetText(bank);
}

// The external-tempo flag is ignored; the text is shown as given.
void AStepEditPatternScreen::SetTempo(const std::string& tempo, bool)
{
    fTempo.SetText(tempo);
}

void AStepEditPatternScreen::SetTrackInfo(const std::string& track, const std::string& kit, bool kitFound, TrackType,
                                          const AFilesystem& filesystem)
{
    fTrackNumber.SetText(track);
    ShowKitName(fKitName, kit, kitFound);
    fKitLocationIcon.SetImage(filesystem.GetLocationImagePath());
}

void AStepEditPatternScreen::SetTrackType(TrackType)
{
}

void AStepEditPatternScreen::SetBarAndBeat(const std::string& bar, const std::string& beat)
{
    // Bar and beat change under one drawing lock, so a draw on another thread cannot show the new
    // bar beside the old beat.
    const ADrawingLock lock;
    fBar.SetText(bar);
    fBeat.SetText(beat);
}

void AStepEditPatternScreen::SetBarAndBeatTotals(const std::string&, const std::string&)
{
}

void AStepEditPatternScreen::SelectPattern(bool on)
{
    SelectField(fPatternName, on);
}

void AStepEditPatternScreen::SelectTrack(bool on)
{
    SelectField(fTrackNumber, on);
}

void AStepEditPatternScreen::SelectKit(bool on)
{
    SelectField(fKitName, on);
}

void AStepEditPatternScreen::SelectTempo(bool on)
{
    SelectField(fTempo, on);
}

void AStepEditPatternScreen::SelectTrackType(bool on)
{
    if (on)
        fSelectionGroup.SelectWidget(nullptr);
    else
        fTrackTypeLabel.Select(false);
}

void AStepEditPatternScreen::SelectStepTable()
{
    SelectField(fStepTable, true);
}

void AStepEditPatternScreen::SelectStepCell(unsigned long row, unsigned long column, bool select)
{
    // An unsigned value wrapped below zero, such as row 0 moved up one, reaches the table as a
    // huge index; swallowing the exception leaves the selection unchanged.
    try
    {
        fStepTable.SelectCell(row, column, select);
    }
    catch (const AImplementationException&)
    {
    }
}

void AStepEditPatternScreen::SelectedStepCell(unsigned long& row, unsigned long& column) const
{
    fStepTable.SelectedCell(row, column);
}

unsigned long AStepEditPatternScreen::SelectedStepRow() const
{
    return fStepTable.SelectedRow();
}

unsigned long AStepEditPatternScreen::SelectedStepColumn() const
{
    return fStepTable.SelectedColumn();
}

void AStepEditPatternScreen::SetColumnResolution(int quantizeIndex, unsigned long ticksPerQuarter)
{
    // Ticks per column are a whole note's ticks divided by the divisor. At 960 ticks per quarter
    // and index 4 (1/16), 3840 / 16 = 240. At index 0 the result is 3840 / 30000 = 0, which is
    // raised to 1 so that later divisions by the resolution never divide by zero.
    const unsigned long resolution = ticksPerQuarter * 4 / Divisions(quantizeIndex);
    fColumnResolution = static_cast<uint32_t>(resolution == 0 ? 1 : resolution);
}

void AStepEditPatternScreen::ConfigureStepTime(unsigned long startTick, unsigned long ticksPerQuarter, int quantizeIndex,
                                               unsigned long lengthInTicks, const ATimeSignature& signature)
{
    // An empty track still has one tick, so positions always wrap somewhere.
    fLengthInTicks = static_cast<uint32_t>(lengthInTicks == 0 ? 1 : lengthInTicks);
    // The length must be set first, because the start is reduced modulo it. A start of 4000 on a
    // track of 3840 ticks becomes 160.
    fStartTick = static_cast<uint32_t>(startTick % fLengthInTicks);
    SetColumnResolution(quantizeIndex, ticksPerQuarter);
    // Take a beat note value of 2 and 1/16 steps: 16 / (1 << 2) gives 4 columns per beat, and a
    // measure length of 4 then gives 16 columns per bar. With 1/4 steps under a note value of 3, 4
    // / 8 truncates to 0, which InitStepTable clamps.
    fColumnsPerBeat = static_cast<int32_t>(Divisions(quantizeIndex)) / (1 << signature.BeatNoteValue());
    fColumnsPerBar = fColumnsPerBeat * signature.MeasureLength();
}

unsigned long AStepEditPatternScreen::EndTick() const
{
    // The window end is not wrapped and can pass the track's length. A start of 3600 with a
    // resolution of 240 ends at 3600 + 19 * 240 = 8160.
    return fStartTick + kColumns * fColumnResolution;
}

unsigned long AStepEditPatternScreen::TickAtColumn(unsigned long column) const
{
    // Column 19, one past the grid, gives EndTick; CreateNoteAtStepSelection relies on that for
    // the last column's end.
    return fStartTick + column * fColumnResolution;
}

unsigned long AStepEditPatternScreen::TickAtSelectedColumn() const
{
    return TickAtColumn(SelectedStepColumn());
}

long AStepEditPatternScreen::RowForNote(unsigned long note, unsigned long bank) const
{
    // Note 14 in bank 1 gives 12 + 12 - 14 = 10. NoteForRow(10) returns pad 2, and adding 12 *
    // bank gives 14 back.
    return 12 + 12 * static_cast<long>(bank) - static_cast<long>(note);
}

unsigned long AStepEditPatternScreen::NoteForRow(unsigned long row) const
{
    return 12 - row;
}

bool AStepEditPatternScreen::PlayPositionIsVisible() const
{
    // The window is half open: a position equal to EndTick is already outside it.
    return fStartTick <= fPlayPosition && fPlayPosition < EndTick();
}

unsigned long AStepEditPatternScreen::PlayPositionColumn() const
{
    // The subtraction is unsigned, so a position before the start wraps to a huge column. Callers
    // check visibility first or catch the table's exception. For example, a start of 960, a
    // resolution of 240 and a position of 1500 give 540 / 240 = column 2.
    return (fPlayPosition - fStartTick) / fColumnResolution;
}

void AStepEditPatternScreen::SetPlayPosition(unsigned long position)
{
    const ADrawingLock lock;
    try
    {
        // Marks the old position's column for redraw, so that its red line is erased on the next
        // draw.
        fStepTable.DirtyColumn(PlayPositionColumn());
    }
    catch (const AImplementationException&)
    {
        // When the old column lies outside the grid, the new position is still stored, but the
        // method returns without marking any column.
        fPlayPosition = static_cast<uint32_t>(position % fLengthInTicks);
        return;
    }
    fPlayPosition = static_cast<uint32_t>(position % fLengthInTicks);
    try
    {
        // Marks the new position's column; a column outside the window is ignored.
        fStepTable.DirtyColumn(PlayPositionColumn());
    }
    catch (const AImplementationException&)
    {
    }
}

void AStepEditPatternScreen::DrawPlayPosition(ADisplay& display)
{
    if (!PlayPositionIsVisible())
        return;
    const unsigned long column = PlayPositionColumn();
    try
    {
        // The line sits on the left edge of the play column's cells. It runs from one pixel below
        // the grid's top to one pixel above its bottom, inside the grid's one-pixel frame.
        const int x = fStepTable.CellAt(0, column)->Bounds().Left();
        const ARect& grid = fStepTable.Bounds();
        // The display state is saved and restored, so the red colour and line width do not carry
        // into PostDraw or later drawing.
        const ADisplayState saved = display.State();
        display.SetColor(kDisplayColorRed);
        display.SetLineWidth(1);
        display.MoveTo(APoint(x, grid.Top() + 1));
        display.LineTo(APoint(x, grid.Bottom() - 1));
        display.SetState(saved);
    }
    catch (const AImplementationException& e)
    {
        // Prints the position, start, resolution and the column computed from them, to trace a
        // column outside the grid.
        std::cout << e.what() << "  " << fPlayPosition << " - " << fStartTick << " / " << fColumnResolution << " = "
                  << column << std::endl;
    }
}

void AStepEditPatternScreen::InitStepTable()
{
    // A column longer than a beat (1/4 steps under an eighth-note beat) ends on a beat mark
    // every time.
    const int32_t perBeat = fColumnsPerBeat < 1 ? 1 : fColumnsPerBeat;
    // A bar count below 1 falls back to the beat count, so the modulo below never divides by zero.
    const int32_t perBar = fColumnsPerBar < 1 ? perBeat : fColumnsPerBar;
    // Marks count from the window's first column, not from the track's first tick. With 4 columns
    // per beat, columns 3, 7, 11 and 15 get a beat mark, since i + 1 is then a multiple of 4.
    for (unsigned long i = 0; i < kColumns; ++i)
    {
        const unsigned long tick = TickAtColumn(i);
        const int32_t next = static_cast<int32_t>(i) + 1;
        fStepTable.ApplyToColumn(i, [&](ANoteCell* cell) {
            cell->Clear();
            cell->SetBeatStart(next % perBeat == 0);
            cell->SetBarStart(next % perBar == 0);
        });
        // The bottom row's cells keep only their left, top and bottom frame sides.
        fStepTable.CellAt(kRows - 1, i)->SetFrameSides(ANoteCell::kFrameLeft | ANoteCell::kFrameTop |
                                                        ANoteCell::kFrameBottom);
        // Columns whose tick lies at or past the track's length are shaded, showing where the
        // track ends inside the window.
        fStepTable.SetEraseColorForColumn(i, tick < fLengthInTicks ? kDisplayColorDeepBlue : kDisplayColorSteelBlue);
    }
    fStepTable.Frame(true, 1);
    fStepTable.SetFrameColor(kDisplayColorSlateBlue);
}

void AStepEditPatternScreen::RepresentEvent(unsigned long row, unsigned long column, long durationTicks, long r)
{
    // A resolution below 1 would keep d from ever falling to r, so the loop below would never end;
    // such calls mark nothing.
    if (r < 1)
        return;
    try
    {
        // A note of 600 ticks with r = 240 is tied. The first cell ties to the next, d = 360 adds
        // a tie-through one column on, and d = 120 stops two columns on, where the tie from the
        // previous column is added. A note of 240 ticks is not tied and marks only its first cell.
        const bool tied = durationTicks > r;
        fStepTable.CellAt(row, column)->AddNote(tied ? ANoteCell::kTieToNext : ANoteCell::kNoTie);
        long d = durationTicks;
        for (;;)
        {
            d -= r;
            ++column;
            if (d <= r)
                break;
            // Stepping past the last column makes CellAt throw; the catch below ends the marking
            // there.
            fStepTable.CellAt(row, column)->AddNote(ANoteCell::kTieThrough);
        }
        if (tied)
            fStepTable.CellAt(row, column)->AddNote(ANoteCell::kTieFromPrevious);
    }
    catch (const AImplementationException&)
    {
    }
}

void AStepEditPatternScreen::SetOffset(long ticks)
{
    // The offset is divided by the column resolution, halved and centred on 0.5. With a resolution
    // of 240, 0 ticks give 0.5, 120 give 0.75, 240 give 1.0 and -240 give 0.0.
    fOffsetGauge.SetValue(static_cast<float>(ticks) / static_cast<float>(fColumnResolution) / 2.0f + 0.5f);
}

void AStepEditPatternScreen::SetVelocity(float velocity)
{
    fVelocityGauge.SetValue(velocity);
}

void AStepEditPatternScreen::SetTrackNameIdentifier(int32_t identifier)
{
    SetFieldIdentifier(fTrackNumber, identifier);
}

void AStepEditPatternScreen::SetTempoIdentifier(int32_t identifier)
{
    SetFieldIdentifier(fTempo, identifier);
}

void AStepEditPatternScreen::SetPatternNameIdentifier(int32_t identifier)
{
    SetFieldIdentifier(fPatternName, identifier);
}

void AStepEditPatternScreen::SetKitNameIdentifier(int32_t identifier)
{
    SetFieldIdentifier(fKitName, identifier);
}
