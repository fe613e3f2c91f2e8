#pragma once

#include "firmware/lcd/widgets/AImageWidget.h"
#include "firmware/lcd/widgets/AScreenGauge.h"
#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/widgets/AScreenTable.h"
#include "firmware/lcd/widgets/AScreenText.h"
#include "firmware/lcd/widgets/AWidgetGroup.h"
#include "firmware/modes/pattern/screens/APatternScreen.h"
#include "firmware/modes/pattern/stepedit/ANoteCell.h"
#include "firmware/modes/pattern/stepedit/APadCell.h"

#include <cstdint>

class ATimeSignature;

// Pattern mode's step-edit screen: a stretch of the current track as a grid of 13 pad rows
// (pad 12 on top) by 19 step columns, the pads' note names beside it, small track, pad, offset
// and velocity fields on the left, the bank on the right, and above the grid the pattern name,
// kit, tempo and the selected step's bar and beat. It keeps the window it shows (first tick,
// ticks per column, the track's length) and the play position, converts between ticks,
// columns, rows and notes, and draws the play position as a red line.
//
// Threads: the firmware thread, except SetPlayPosition and SetBarAndBeat, which the engine tick
// also reaches on the port-timer thread; they change the screen under the drawing lock.
class AStepEditPatternScreen : public APatternScreen
{
public:
    static constexpr unsigned long kRows = 13;
    static constexpr unsigned long kColumns = 19;
    using StepTable = AScreenTable<ANoteCell, kRows, kColumns>;
    using PadHeader = AScreenTable<APadCell, kRows, 1>;

    AStepEditPatternScreen();
    ~AStepEditPatternScreen() override;

    void Display(ADisplay& display) override;
    void SetPatternName(const std::string& name) override;
    void SetBank(const std::string& bank) override;
    void SetTempo(const std::string& tempo, bool external) override;
    // Track number, kit name (white when found, red when not) and the store's icon.
    void SetTrackInfo(const std::string& track, const std::string& kit, bool kitFound, TrackType type,
                      const AFilesystem& filesystem) override;
    void SetTrackType(TrackType type) override;
    void SetBarAndBeat(const std::string& bar, const std::string& beat) override;
    void SetBarAndBeatTotals(const std::string& bars, const std::string& beats) override;
    void SelectPattern(bool on) override;
    void SelectTrack(bool on) override;
    void SelectKit(bool on) override;
    void SelectTempo(bool on) override;
    // True leaves no field selected; false deselects the track-type label.
    void SelectTrackType(bool on) override;
    // The grid becomes the one selected field.
    void SelectStepTable();

    // A cell outside the grid leaves the selection as it was.
    void SelectStepCell(unsigned long row, unsigned long column, bool select);
    void SelectedStepCell(unsigned long& row, unsigned long& column) const;
    unsigned long SelectedStepRow() const;
    unsigned long SelectedStepColumn() const;
    unsigned long NumStepColumns() const { return kColumns; }
    unsigned long NumStepRows() const { return kRows; }

    // Ticks per column for a step division (a quantize index: 0 off, 1 1/4 … 8 1/64) at the
    // ticks per quarter; at least 1.
    void SetColumnResolution(int quantizeIndex, unsigned long ticksPerQuarter);
    unsigned long ColumnResolution() const { return fColumnResolution; }
    // The window: first tick (taken modulo the length), resolution, the track's length, and the
    // columns between beat and bar marks for the signature.
    void ConfigureStepTime(unsigned long startTick, unsigned long ticksPerQuarter, int quantizeIndex,
                           unsigned long lengthInTicks, const ATimeSignature& signature);
    unsigned long StartTick() const { return fStartTick; }
    unsigned long EndTick() const;
    unsigned long TickAtColumn(unsigned long column) const;
    unsigned long TickAtSelectedColumn() const;
    unsigned long LengthInTicks() const { return fLengthInTicks; }
    int32_t ColumnsPerBeat() const { return fColumnsPerBeat; }
    int32_t ColumnsPerBar() const { return fColumnsPerBar; }
    // The row of a note when pad p of bank b plays note p + 12 b (outside 0 to 12 for a note
    // outside the bank), and the pad of a row.
    long RowForNote(unsigned long note, unsigned long bank) const;
    unsigned long NoteForRow(unsigned long row) const;

    unsigned long PlayPosition() const { return fPlayPosition; }
    // Stored modulo the track's length; the columns of the old and new position redraw.
    void SetPlayPosition(unsigned long position);
    unsigned long PlayPositionColumn() const;
    bool PlayPositionIsVisible() const;

    // The window's notes: the grid keeps what its cells hold.
    template <class Iterator>
    void DisplayNotes(Iterator, Iterator, unsigned long)
    {
    }
    // Clears every cell, marks beats and bars, and shades the columns past the track's end.
    void InitStepTable();
    // Marks a note of that length in ticks from the cell onwards, with ties across columns of r
    // ticks; marking stops quietly at the grid's edge.
    void RepresentEvent(unsigned long row, unsigned long column, long durationTicks, long r);

    // An offset of plus or minus one column spans the gauge from its centre.
    void SetOffset(long ticks);
    void SetVelocity(float velocity);

    void SetTrackNameIdentifier(int32_t identifier);
    void SetTempoIdentifier(int32_t identifier);
    void SetPatternNameIdentifier(int32_t identifier);
    void SetKitNameIdentifier(int32_t identifier);

    const AScreenText& PatternName() const { return fPatternName; }
    const AScreenText& TrackNumber() const { return fTrackNumber; }
    const AScreenText& PadNote() const { return fPadNote; }
    const AImageWidget& KitLocationIcon() const { return fKitLocationIcon; }
    const AScreenText& TrackTypeLabel() const { return fTrackTypeLabel; }
    const AScreenText& KitName() const { return fKitName; }
    const AScreenText& Tempo() const { return fTempo; }
    const AScreenText& Bar() const { return fBar; }
    const AScreenText& Beat() const { return fBeat; }
    const AScreenText& Bank() const { return fBank; }
    const AScreenGauge& OffsetGauge() const { return fOffsetGauge; }
    const AScreenGauge& VelocityGauge() const { return fVelocityGauge; }
    const PadHeader& Pads() const { return fPadHeader; }
    const StepTable& Steps() const { return fStepTable; }
    StepTable& Steps() { return fStepTable; }

private:
    void LayoutStepTable();
    void LayoutPadHeader();
    void DrawPlayPosition(ADisplay& display);

    AScreenText fPatternName;
    AScreenText fTrackLabel;
    AScreenText fTrackNumber;
    AScreenText fPadLabel;
    AScreenText fPadNote;
    AImageWidget fKitLocationIcon;
    AScreenRect fKitBox;
    AScreenText fTrackTypeLabel;
    AScreenText fKitName;
    AScreenText fTempoLabel;
    AScreenText fTempo;
    AScreenText fBarLabel;
    AScreenText fBar;
    AScreenText fBeat;
    AScreenText fBeatLabel;
    AScreenText fBankLabel;
    AScreenRect fBankBox;
    AScreenText fBank;
    AImageWidget fKitIcon;
    AScreenText fOffsetLabel;
    AScreenGauge fOffsetGauge;
    AScreenText fVelocityLabel;
    AScreenGauge fVelocityGauge;
    PadHeader fPadHeader;
    StepTable fStepTable;
    AWidgetGroup fDrawGroup;
    uint32_t fStartTick = 0;
    uint32_t fLengthInTicks = 1;
    int32_t fColumnsPerBeat = 0;
    int32_t fColumnsPerBar = 0;
    uint32_t fPlayPosition = 0;
    uint32_t fColumnResolution = 1;
};
