// The step-edit screen: the grid's geometry, the time window's arithmetic (ticks, columns, rows,
// notes), the beat and bar marks, notes marked across columns, the play-position line and the
// one selection among fields, grid and soft keys.

#include "../screens/PatternScreenTestSupport.h"

#include "firmware/midi/ATimeSignature.h"
#include "firmware/modes/pattern/stepedit/AStepEditPatternScreen.h"
#include "base/files/AFilesystem.h"

using namespace PatternScreenTest;

namespace
{
    class StepEditScreen : public WithImages
    {
    protected:
        // Dereferences the pointer that CellAt returns, so callers keep row below 13 and column
        // below 19.
        const ANoteCell& Cell(unsigned long row, unsigned long column) { return *fScreen.Steps().CellAt(row, column); }
        // Each test gets a freshly built screen; nothing carries over between tests.
        AStepEditPatternScreen fScreen;
        const ATimeSignature fFourFour{ATimeSignature::kFourFour};
        const ATimeSignature fSixEight{ATimeSignature::kSixEight};
    };
}

TEST_F(StepEditScreen, TheGridSpreadsItsWidthOverNineteenColumnsAndThirteenRows)
{
    // Left edges step by 22 pixels, with a 23-pixel column after every fifth one (columns 4, 9 and
    // 14). The 19 columns therefore run from 67 to 488: column 4 starts at 155 and is 23 wide, so
    // column 5 starts at 178.
    const int xs[] = {67, 89, 111, 133, 155, 178, 200, 222, 244, 266, 289, 311, 333, 355, 377, 400, 422, 444, 466};
    for (unsigned long column = 0; column < 19; ++column)
    {
        const ARect& b = Cell(0, column).Bounds();
        EXPECT_EQ(xs[column], b.Left()) << column;
        EXPECT_EQ(column == 4 || column == 9 || column == 14 ? 23 : 22, b.Width()) << column;
    }
    for (unsigned long row = 0; row < 13; ++row)
    {
        // Rows start at y 62 and are 9 pixels tall, so row 12 starts at 62 + 108 = 170.
        EXPECT_EQ(static_cast<int>(62 + 9 * row), Cell(row, 7).Bounds().Top()) << row;
        EXPECT_EQ(9, Cell(row, 7).Bounds().Height());
        const APadCell& pad = *fScreen.Pads().CellAt(row, 0);
        // Pads sit at x 35 and are 32 wide, ending at 67 exactly where step column 0 begins, and
        // they share the step rows' tops and heights.
        EXPECT_EQ(ARect(35, static_cast<int>(62 + 9 * row), 32, 9), pad.Bounds());
        // Pad directions alternate: up on even rows, down on odd rows.
        EXPECT_EQ(row % 2 == 1 ? APadCell::kPadDirectionDown : APadCell::kPadDirectionUp, pad.Direction());
    }
    // Row 0 is the top of the grid, and names fall by semitones from C to the C an octave below.
    // This matches NoteForRow returning 12 - row further down.
    const char* names[] = {"C", "B", "A#", "A", "G#", "G", "F#", "F", "E", "D#", "D", "C#", "C"};
    for (unsigned long row = 0; row < 13; ++row)
        EXPECT_EQ(names[row], fScreen.Pads().CellAt(row, 0)->Name()) << row;
    EXPECT_EQ(19ul, fScreen.NumStepColumns());
    EXPECT_EQ(13ul, fScreen.NumStepRows());
    EXPECT_EQ(0ul, fScreen.SelectedStepRow());
    EXPECT_EQ(0ul, fScreen.SelectedStepColumn());
    // Yellow is expected as a cell's selection colour even on a cell other than the selected one,
    // which starts at row 0, column 0.
    EXPECT_EQ(kDisplayColorYellow, Cell(5, 5).SelectionColor());
}

TEST_F(StepEditScreen, TheStepDivisionGivesTheTicksOfAColumn)
{
    // Indexed by step division with 96 ticks per quarter. Division 0 gives 1 tick. Divisions 1 to
    // 4 divide the quarter by 1 to 4, and divisions 5 to 8 divide it by 6, 8, 12 and 16; for
    // example, division 7 gives 96 / 12 = 8.
    const unsigned long ticks[] = {1, 96, 48, 32, 24, 16, 12, 8, 6};
    for (int q = 0; q <= 8; ++q)
    {
        fScreen.SetColumnResolution(q, 96);
        EXPECT_EQ(ticks[q], fScreen.ColumnResolution()) << q;
    }
    // Division 8 at 10 ticks per quarter would give 10 / 16, under one tick, and the column size
    // is held at 1 instead.
    fScreen.SetColumnResolution(8, 10);
    EXPECT_EQ(1ul, fScreen.ColumnResolution()) << "never zero";
}

TEST_F(StepEditScreen, TheWindowCountsColumnsPerBeatAndBarFromTheSignature)
{
    // Columns per beat is the beat's ticks divided by the column size, rounded down, and columns
    // per bar is that times the beats in the bar. In 6/8 at 96 ticks per quarter, the eighth-note
    // beat is 48 ticks: 48 / 32 gives 1 triplet column per beat and 6 per bar, while 48 / 96 gives
    // 0 quarter columns per beat and so 0 per bar.
    const struct
    {
        const char* what;
        const ATimeSignature& signature;
        unsigned long ticksPerQuarter;
        int q;
        unsigned long resolution;
        int perBeat;
        int perBar;
    } rows[] = {
        {"4/4 sixteenths", fFourFour, 96, 4, 24, 4, 16},
        {"4/4 triplets", fFourFour, 96, 3, 32, 3, 12},
        {"6/8 triplets", fSixEight, 96, 3, 32, 1, 6},
        {"6/8 sixteenths at the beat's ticks", fSixEight, 48, 4, 12, 2, 12},
        {"6/8 quarters", fSixEight, 96, 1, 96, 0, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        fScreen.ConfigureStepTime(0, row.ticksPerQuarter, row.q, 1536, row.signature);
        EXPECT_EQ(row.resolution, fScreen.ColumnResolution());
        EXPECT_EQ(row.perBeat, fScreen.ColumnsPerBeat());
        EXPECT_EQ(row.perBar, fScreen.ColumnsPerBar());
        fScreen.InitStepTable(); // quarter steps under an eighth-note beat must not divide by zero
    }
}

TEST_F(StepEditScreen, TicksColumnsRowsAndNotesConvert)
{
    // The start tick 1632 is taken modulo the 1536-tick track, giving 96. The end is 96 + 19
    // columns of 24 ticks = 552.
    fScreen.ConfigureStepTime(1536 + 96, 96, 4, 1536, fFourFour);
    EXPECT_EQ(96ul, fScreen.StartTick()) << "taken modulo the track's length";
    EXPECT_EQ(96ul + 19 * 24, fScreen.EndTick());
    // Each pair is a column and its first tick: start + column × 24, so column 1 begins at 120.
    const unsigned long columns[][2] = {{0, 96}, {1, 120}, {18, 96 + 18 * 24}};
    for (const auto& c : columns)
        EXPECT_EQ(c[1], fScreen.TickAtColumn(c[0])) << c[0];
    // Selecting row 3, column 5 makes the selected column's tick 96 + 5 × 24 = 216.
    fScreen.SelectStepCell(3, 5, true);
    EXPECT_EQ(96ul + 5 * 24, fScreen.TickAtSelectedColumn());

    // Each triple is a note, a bank and the expected row, where row = 12 - note + 12 × bank. Note
    // 24 in bank 1 gives row 0, and note 40 in bank 1 gives -16, so notes outside the visible
    // octave come back as rows out of range rather than being clamped.
    const long notes[][3] = {{12, 0, 0}, {0, 0, 12}, {5, 0, 7}, {24, 1, 0}, {12, 1, 12}, {13, 0, -1}, {40, 1, -16}};
    for (const auto& n : notes)
        EXPECT_EQ(n[2], fScreen.RowForNote(n[0], n[1])) << n[0] << " bank " << n[1];
    for (unsigned long row = 0; row < 13; ++row)
        EXPECT_EQ(12 - row, fScreen.NoteForRow(row));

    // A track length of 0 is raised to one tick, so the start tick 5 modulo 1 becomes 0.
    fScreen.ConfigureStepTime(5, 96, 4, 0, fFourFour);
    EXPECT_EQ(1ul, fScreen.LengthInTicks()) << "an empty track is one tick long";
    EXPECT_EQ(0ul, fScreen.StartTick());
}

TEST_F(StepEditScreen, AClearedGridMarksBeatsBarsAndTheTrackEnd)
{
    // 4/4 sixteenths from tick 0 on a track of 12 columns.
    fScreen.ConfigureStepTime(0, 96, 4, 12 * 24, fFourFour);
    fScreen.Steps().CellAt(2, 2)->AddNote(ANoteCell::kNoTie);
    fScreen.InitStepTable();
    for (unsigned long column = 0; column < 19; ++column)
    {
        SCOPED_TRACE(column);
        const ANoteCell& cell = Cell(4, column);
        // With 4 columns per beat, the beat mark sits on the last column of each beat (3, 7, 11,
        // 15). The bar mark sits on column 15, the last column of the 16-column bar.
        EXPECT_EQ((column + 1) % 4 == 0, cell.BeatStart());
        EXPECT_EQ(column == 15, cell.BarStart());
        EXPECT_EQ(0u, cell.NoteCount());
        // Columns inside the 12-column track are erased in deep blue; the columns past the track's
        // end are erased in steel blue.
        EXPECT_EQ(column < 12 ? kDisplayColorDeepBlue : kDisplayColorSteelBlue, cell.EraseColor());
        // Only the bottom row adds a bottom edge to its frame; every other row is framed left and
        // top, as row 11 shows.
        EXPECT_EQ(ANoteCell::kFrameLeft | ANoteCell::kFrameTop | ANoteCell::kFrameBottom, Cell(12, column).FrameSides());
        EXPECT_EQ(ANoteCell::kFrameLeft | ANoteCell::kFrameTop, Cell(11, column).FrameSides());
    }
    // Quarter steps under 6/8: every column ends on a beat.
    fScreen.ConfigureStepTime(0, 96, 1, 1536, fSixEight);
    fScreen.InitStepTable();
    EXPECT_TRUE(Cell(0, 0).BeatStart());
    EXPECT_TRUE(Cell(0, 7).BarStart());
}

TEST_F(StepEditScreen, NotesAreMarkedAcrossTheColumnsTheyCover)
{
    const struct
    {
        const char* what;
        // The arguments to RepresentEvent are row, start column, duration in ticks and ticks per
        // column.
        unsigned long column;
        long duration;
        std::vector<int> ties; // from the column on; -1 ends
    } rows[] = {
        {"within a step", 2, 10, {ANoteCell::kNoTie}},
        {"exactly a step", 2, 24, {ANoteCell::kNoTie}},
        {"two and a half steps", 2, 60, {ANoteCell::kTieToNext, ANoteCell::kTieThrough, ANoteCell::kTieFromPrevious}},
        {"off the grid's edge", 17, 100, {ANoteCell::kTieToNext, ANoteCell::kTieThrough}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        fScreen.ConfigureStepTime(0, 96, 4, 1536, fFourFour);
        fScreen.InitStepTable();
        fScreen.RepresentEvent(6, row.column, row.duration, 24);
        for (size_t i = 0; i < row.ties.size(); ++i)
        {
            EXPECT_EQ(1u, Cell(6, row.column + i).NoteCount()) << i;
            EXPECT_EQ(row.ties[i], Cell(6, row.column + i).Ties()) << i;
        }
        // The column just after the note must stay empty, unless the note ran to the grid's last
        // column.
        if (row.column + row.ties.size() < 19)
        {
            EXPECT_EQ(0u, Cell(6, row.column + row.ties.size()).NoteCount());
        }
    }
    fScreen.RepresentEvent(6, 0, 60, 0); // no ticks per column: nothing
}

TEST_F(StepEditScreen, ThePlayPositionShowsAsARedLineInsideTheWindow)
{
    // The window runs from tick 96 up to, but not including, 552.
    fScreen.ConfigureStepTime(96, 96, 4, 1536, fFourFour);
    const struct
    {
        unsigned long position;
        unsigned long stored;
        bool visible;
        unsigned long column;
    } rows[] = {{96, 96, true, 0},       {96 + 19 * 24, 552, false, 0}, {95, 95, false, 0},
                {96 + 50, 146, true, 2}, {1536 + 120, 120, true, 1}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.position);
        fScreen.SetPlayPosition(row.position);
        EXPECT_EQ(row.stored, fScreen.PlayPosition());
        EXPECT_EQ(row.visible, fScreen.PlayPositionIsVisible());
        if (row.visible)
        {
            EXPECT_EQ(row.column, fScreen.PlayPositionColumn());
        }
    }
    fScreen.SetPlayPosition(96);
    ADisplay display;
    fScreen.Display(display);
    // At position 96 the line is drawn at x 67, the left edge of column 0, as 116 red pixels from
    // y 63 down to the grid's bottom at 179.
    EXPECT_EQ(116, CountOf(display, ARect(67, 63, 1, 116), kDisplayColorRed));
    fScreen.SetPlayPosition(96 + 19 * 24);
    fScreen.Display(display);
    // The same display is drawn again, so the earlier line has to be erased, not just left
    // undrawn.
    EXPECT_EQ(0, CountOf(display, ARect(67, 63, 1, 116), kDisplayColorRed)) << "the old line goes";
}

TEST_F(StepEditScreen, OneFieldTheGridOrOneSoftKeyIsSelected)
{
    AStepEditPatternScreen& s = fScreen;
    s.SelectFButton(AScreen::kFButton1);
    // Selecting the grid clears the soft-key selection made just before it.
    s.SelectStepTable();
    EXPECT_TRUE(s.Steps().Selected());
    EXPECT_EQ(0, SelectedFButtons(s));
    s.SelectTempo(true);
    EXPECT_TRUE(s.Tempo().Selected());
    EXPECT_FALSE(s.Steps().Selected());
    s.SelectTrackType(true);
    EXPECT_FALSE(s.Tempo().Selected());
    s.SelectKit(true);
    // Selecting a soft key deselects the kit name field.
    s.SelectFButton(AScreen::kFButton2);
    EXPECT_FALSE(s.KitName().Selected());
    EXPECT_TRUE(FButtonSelected(s, 1));
    s.SelectTrack(true);
    // Index -1 selects no soft key, and the track number field stays selected.
    s.SelectFButton(static_cast<AScreen::FButtonIndex>(-1));
    EXPECT_TRUE(s.TrackNumber().Selected());

    s.SelectStepCell(4, 9, true);
    // Row 13 and column 19 are each one past the grid's edge, and both selections are ignored,
    // leaving row 4, column 9 selected.
    s.SelectStepCell(13, 0, true);
    s.SelectStepCell(0, 19, true);
    unsigned long row = 0;
    unsigned long column = 0;
    s.SelectedStepCell(row, column);
    EXPECT_EQ(4ul, row);
    EXPECT_EQ(9ul, column);
    EXPECT_TRUE(Cell(4, 9).Selected());
}

TEST_F(StepEditScreen, TheScreenShowsWhatItIsGivenAndWritesAPicture)
{
    const AFilesystem user("1-user", "User", "");
    fScreen.SetPatternName("Groove");
    fScreen.SetTempo("101.00", false);
    fScreen.SetBank("2");
    fScreen.SetBarAndBeat("003", "02");
    fScreen.SetBarAndBeatTotals("009", "09");
    fScreen.SetTrackType(APatternScreen::kExternalTrack);
    fScreen.SetTrackInfo("4", "Acoustic", false, APatternScreen::kExternalTrack, user);
    fScreen.SetOffset(12);
    fScreen.SetVelocity(0.5f);
    EXPECT_EQ("Groove", fScreen.PatternName().Text());
    EXPECT_EQ("101.00", fScreen.Tempo().Text());
    EXPECT_EQ("2", fScreen.Bank().Text());
    EXPECT_EQ("003", fScreen.Bar().Text());
    EXPECT_EQ("02", fScreen.Beat().Text());
    EXPECT_EQ("4", fScreen.TrackNumber().Text());
    // An external track labels its type field "Kit".
    EXPECT_EQ("Kit", fScreen.TrackTypeLabel().Text());
    EXPECT_EQ("Acoustic", fScreen.KitName().Text());
    EXPECT_EQ(kDisplayColorRed, fScreen.KitName().TextColor());
    // The title carries a leading space.
    EXPECT_EQ(" EDIT", fScreen.Header().Title().Text());
    EXPECT_FLOAT_EQ(0.5f, fScreen.VelocityGauge().FloatValue());

    fScreen.ConfigureStepTime(0, 96, 4, 1536, fFourFour);
    fScreen.InitStepTable();
    fScreen.RepresentEvent(0, 1, 60, 24);
    fScreen.RepresentEvent(6, 4, 24, 24);
    // The same note is represented twice in column 4, row 6. Pixel (160, 120) lies inside that
    // cell (x 155 to 178, y 116 to 125), and it is drawn red for the doubled step.
    fScreen.RepresentEvent(6, 4, 24, 24);
    fScreen.SetOffset(12);
    EXPECT_FLOAT_EQ(0.75f, fScreen.OffsetGauge().FloatValue());
    ADisplay display;
    fScreen.Display(display);
    EXPECT_TRUE(IsColour(display, 160, 120, kDisplayColorRed)) << "two notes in one step";
    // Saves the drawn display as a picture so the layout can be looked at.
    WritePicture(display, "pattern-step-edit-screen.png");
}
