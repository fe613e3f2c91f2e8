// Step editing on an installed step-edit screen, with a stand-in for pattern mode: moving the
// selection, paging the window a beat at a time, entering and removing notes, the selected
// step's time and the guards that hold while no step-edit screen is shown.

#include "../screens/PatternScreenTestSupport.h"

#include "firmware/modes/pattern/stepedit/AStepEditHost.h"
#include "firmware/modes/pattern/stepedit/AStepEditPatternScreen.h"
#include "firmware/modes/pattern/stepedit/AStepEditing.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

using namespace PatternScreenTest;

namespace
{
    // Records one CreateNoteAtTick call so that each argument can be checked afterwards.
    struct NoteMade
    {
        int track;
        int note;
        long tick;
        float velocity;
        long offTick;
        long frameOffset;
    };

    // Records one DeleteNotesBetweenTicks call, with its tick range.
    struct NotesRemoved
    {
        int track;
        int note;
        long from;
        long to;
    };

    // Pattern mode as step editing sees it: one bar of 4/4 at 96 ticks per beat unless changed.
    class FakePatternMode : public AStepEditHost
    {
    public:
        bool HasPattern() const override { return fHasPattern; }
        bool StepEditScreenIsCurrent() const override { return fCurrent; }
        // The fixed track index 2 shows up as the track in every recorded call.
        int TrackIndex() const override { return 2; }
        unsigned long BankIndex() const override { return fBank; }
        int StepDivision(int) const override { return fDivision; }
        unsigned long TrackLengthInTicks(int) const override { return fLength; }
        long TrackBarLength(int) const override { return 4; }
        ATimeSignature TimeSignature() const override { return ATimeSignature(fSignature); }
        long TicksPerBeat() const override { return fTicksPerBeat; }
        long TicksAtPreviousBeat() const override { return fPreviousBeat; }
        // Stores the bar length step editing passes in, so it can be checked, and always reports
        // fNextBeat as the next beat.
        long TicksAtNextBeat(long lastBar) const override
        {
            fLastBar = lastBar;
            return fNextBeat;
        }
        // Bars and beats count from 1. At 96 ticks per beat a bar is 384 ticks, so tick 120 gives
        // bar 1, beat 120 / 96 + 1 = 2.
        ABeatClock::Time TimeFromTicks(long ticks) const override
        {
            const long bar = fTicksPerBeat * 4;
            return {static_cast<int32_t>(ticks / bar + 1), static_cast<int32_t>(ticks % bar / fTicksPerBeat + 1), 0};
        }
        void SeekToTick(long tick) override { fSeeks.push_back(tick); }
        void NotifyOnBeatType(int beatType) override { fBeatTypes.push_back(beatType); }
        void CreateNoteAtTick(int track, int note, long tick, float velocity, long offTick, long frameOffset) override
        {
            fMade.push_back({track, note, tick, velocity, offTick, frameOffset});
        }
        // The return value tells step editing whether anything was removed; the data-button test
        // shows a note is only made when this is false.
        bool DeleteNotesBetweenTicks(int track, int note, long from, long to) override
        {
            fRemoved.push_back({track, note, from, to});
            return fSomethingToRemove;
        }

        bool fHasPattern = true;
        bool fCurrent = true;
        unsigned long fBank = 0;
        int fDivision = 4;
        unsigned long fLength = 1536;
        ATimeSignature::TimeSignatureId fSignature = ATimeSignature::kFourFour;
        long fTicksPerBeat = 96;
        long fPreviousBeat = 0;
        long fNextBeat = 96;
        // Mutable because the const TicksAtNextBeat writes it.
        mutable long fLastBar = 0;
        bool fSomethingToRemove = false;
        std::vector<long> fSeeks;
        std::vector<int> fBeatTypes;
        std::vector<NoteMade> fMade;
        std::vector<NotesRemoved> fRemoved;
    };

    class StepEditing : public WithImages
    {
    protected:
        void SetUp() override
        {
            WithImages::SetUp();
            // The screen is installed before the first update so that the update configures its
            // window from the defaults here: 4/4, 96 ticks per beat, division 4, 1536 ticks.
            fEditing.SetScreen(&fScreen);
            fEditing.UpdateStepScreen(false);
        }

        AFirmwareEvent KeyEvent(int key) { return AFirmwareEvent(KeyPress, AFirmwareEvent::IntData(key), 0, nullptr, kNoModifiers); }
        AFirmwareEvent DataEvent(FirmwareEventType type, float position, float delta)
        {
            // The payload is allocated here and handed to the event; the no-screen test expects
            // the handlers to free it.
            return AFirmwareEvent(type, new DataInfo(position, delta), 0, nullptr, kNoModifiers);
        }
        AFirmwareEvent CursorEvent(float position)
        {
            return AFirmwareEvent(Cursor, new float(position), 0, nullptr, kNoModifiers);
        }
        // Reads the screen's selection as a row, column pair so it can be compared with the
        // expected pairs in a single check.
        std::pair<unsigned long, unsigned long> Selected() const
        {
            return {fScreen.SelectedStepRow(), fScreen.SelectedStepColumn()};
        }

        FakePatternMode fPattern;
        AStepEditPatternScreen fScreen;
        AStepEditing fEditing{fPattern};
    };
}

TEST_F(StepEditing, TheDataButtonRemovesTheSelectedPadsNotesOrPutsOneIn)
{
    fPattern.fBank = 1;
    // Row 3 in bank 1 maps to note 12 - 3 + 12 = 21, and column 5 spans ticks 120 to 144.
    fEditing.SelectStepCell(3, 5); // pad 9 of bank 1: note 21; column 5 starts at tick 120
    fPattern.fSomethingToRemove = true;
    // Removal is tried first; because the fake reports that something was removed, no note is
    // created.
    EXPECT_TRUE(fEditing.HandleDataButton());
    ASSERT_EQ(1u, fPattern.fRemoved.size());
    EXPECT_EQ(2, fPattern.fRemoved[0].track);
    EXPECT_EQ(21, fPattern.fRemoved[0].note);
    EXPECT_EQ(120, fPattern.fRemoved[0].from);
    EXPECT_EQ(144, fPattern.fRemoved[0].to);
    EXPECT_TRUE(fPattern.fMade.empty());

    fPattern.fSomethingToRemove = false;
    EXPECT_TRUE(fEditing.HandleDataButton());
    ASSERT_EQ(1u, fPattern.fMade.size());
    const NoteMade& made = fPattern.fMade[0];
    EXPECT_EQ(2, made.track);
    EXPECT_EQ(21, made.note);
    EXPECT_EQ(120, made.tick);
    // Velocity 100 is scaled from the 0 to 127 range down to 0 to 1.
    EXPECT_FLOAT_EQ(100.0f / 127, made.velocity);
    EXPECT_EQ(143, made.offTick) << "the note fills exactly one column";
    EXPECT_EQ(0, made.frameOffset);
    EXPECT_TRUE(fPattern.fSeeks.empty()) << "the grid refreshes without re-anchoring";
    // The window's start stays at tick 0 after the refresh.
    EXPECT_EQ(0ul, fScreen.StartTick());
}

TEST_F(StepEditing, APlayedNoteGoesIntoTheSelectedStepWhateverRowIsSelected)
{
    fEditing.SelectStepCell(0, 2);
    EXPECT_TRUE(fEditing.HandleNoteOn(40, 64.0f, 17));
    ASSERT_EQ(1u, fPattern.fMade.size());
    EXPECT_EQ(40, fPattern.fMade[0].note);
    // Column 2 starts at 2 × 24 = 48, and note 40 is used as played, whatever row is selected.
    EXPECT_EQ(48, fPattern.fMade[0].tick);
    EXPECT_FLOAT_EQ(64.0f / 127, fPattern.fMade[0].velocity);
    EXPECT_EQ(72, fPattern.fMade[0].offTick) << "one tick later than the data button's";
    // The frame offset passed with the note-on reaches the created note unchanged.
    EXPECT_EQ(17, fPattern.fMade[0].frameOffset);
}

TEST_F(StepEditing, ArrowsMoveTheSelectionAndPageOffTheGridsEdges)
{
    const struct
    {
        const char* what;
        unsigned long startColumn;
        int key;
        unsigned long column;
        std::vector<long> seeks;
    } rows[] = {
        {"right inside", 4, juce::KeyPress::rightKey, 5, {}},
        {"left inside", 4, juce::KeyPress::leftKey, 3, {}},
        {"right in the last column pages", 18, juce::KeyPress::rightKey, 18, {96}},
        {"left in the first column pages", 0, juce::KeyPress::leftKey, 0, {0}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        fPattern.fSeeks.clear();
        fEditing.SelectStepCell(7, row.startColumn);
        EXPECT_TRUE(fEditing.HandleStepKeyPressEvents(KeyEvent(row.key)));
        EXPECT_EQ(row.column, fScreen.SelectedStepColumn());
        EXPECT_EQ(7ul, fScreen.SelectedStepRow());
        EXPECT_EQ(row.seeks, fPattern.fSeeks);
    }
    // The track's bar length, 4, is what step editing passes when asking for the next beat.
    EXPECT_EQ(4, fPattern.fLastBar) << "the next beat wraps at the track's bar length";
    // Keys other than the arrows are left unhandled and return false.
    EXPECT_FALSE(fEditing.HandleStepKeyPressEvents(KeyEvent('a')));

    // Paging re-anchors the window on the beat before the transport's.
    fPattern.fPreviousBeat = 192;
    fEditing.SelectStepCell(0, 18);
    fEditing.MoveStepSelection(0, +1);
    // Paging puts both the window's start and the play line on the previous beat's tick.
    EXPECT_EQ(192ul, fScreen.StartTick());
    EXPECT_EQ(192ul, fScreen.PlayPosition());
}

TEST_F(StepEditing, TheDataAndCursorControlsPickRowsAndColumns)
{
    const struct
    {
        const char* what;
        std::pair<unsigned long, unsigned long> from;
        std::function<AFirmwareEvent()> event;
        std::pair<unsigned long, unsigned long> to;
    } rows[] = {
        {"step down", {5, 5}, [&] { return DataEvent(DataStep, 0, -1); }, {6, 5}},
        {"step up", {5, 5}, [&] { return DataEvent(DataStep, 0, +1); }, {4, 5}},
        {"up from the top row", {0, 5}, [&] { return DataEvent(DataStep, 0, +1); }, {0, 5}},
        {"down from the bottom row", {12, 5}, [&] { return DataEvent(DataStep, 0, -1); }, {12, 5}},
        {"data at the middle", {0, 3}, [&] { return DataEvent(Data, 0.5f, 0); }, {6, 3}},
        {"data at the end", {2, 3}, [&] { return DataEvent(Data, 1.0f, 0); }, {2, 3}},
        {"cursor at the middle", {4, 0}, [&] { return CursorEvent(0.5f); }, {4, 9}},
        {"cursor step", {4, 9}, [&] { return AFirmwareEvent(CursorStep, AFirmwareEvent::IntData(-1), 0, nullptr, kNoModifiers); }, {4, 8}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        fEditing.SelectStepCell(row.from.first, row.from.second);
        const AFirmwareEvent event = row.event();
        // Cursor events are routed to the cursor handler and all other events to the data handler,
        // and each event is expected to be reported as handled.
        EXPECT_TRUE(event.Type() == Cursor || event.Type() == CursorStep ? fEditing.HandleStepCursorEvents(event)
                                                                          : fEditing.HandleStepDataEvents(event));
        EXPECT_EQ(row.to, Selected());
    }
}

TEST_F(StepEditing, TheSelectedStepsBarAndBeatShowAboveTheGrid)
{
    fEditing.SelectStepCell(0, 5); // tick 120: bar 1, beat 2
    EXPECT_EQ("001", fScreen.Bar().Text());
    EXPECT_EQ("02", fScreen.Beat().Text());
    // Two bars of 384 ticks: moving the window there shows bar 3.
    fPattern.fPreviousBeat = 384 * 2;
    fEditing.UpdateStepScreen(true);
    EXPECT_EQ("003", fScreen.Bar().Text());
}

TEST_F(StepEditing, TheWindowFollowsTheTracksStepDivisionAndBeat)
{
    const struct
    {
        const char* what;
        ATimeSignature::TimeSignatureId signature;
        long ticksPerBeat;
        int division;
        unsigned long resolution;
        int beatType;
    } rows[] = {
        {"4/4 sixteenths", ATimeSignature::kFourFour, 96, 4, 24, -2},
        {"6/8 sixteenths", ATimeSignature::kSixEight, 48, 4, 12, -2},
        {"4/4 quarters", ATimeSignature::kFourFour, 96, 1, 96, 2},
        {"4/4 eighths", ATimeSignature::kFourFour, 96, 2, 48, 0},
        {"off", ATimeSignature::kFourFour, 96, 0, 1, -6},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        fPattern.fSignature = row.signature;
        fPattern.fTicksPerBeat = row.ticksPerBeat;
        fPattern.fDivision = row.division;
        fEditing.UpdateStepScreen(false);
        EXPECT_EQ(row.resolution, fScreen.ColumnResolution());
        // Each update notifies pattern mode of the beat type for the track's division.
        EXPECT_EQ(row.beatType, fPattern.fBeatTypes.back());
    }
    // Division 0 maps to -6, 1 to 2, and 2 to 0. Divisions 3 to 8 map to -1 down to -6, and 9 is
    // expected to map to -6 as well.
    const int table[][2] = {{0, -6}, {1, 2}, {2, 0}, {3, -1}, {4, -2}, {5, -3}, {6, -4}, {7, -5}, {8, -6}, {9, -6}};
    for (const auto& t : table)
        EXPECT_EQ(t[1], AStepEditing::BeatTypeForDivision(t[0])) << t[0];
}

TEST_F(StepEditing, TheCursorButtonHandsTheControlsToTheGridAndBack)
{
    // The cursor button toggles the grid selection and returns the new state, so a second press
    // returns false.
    EXPECT_TRUE(fEditing.HandleCursorButton());
    EXPECT_TRUE(fEditing.StepTableSelected());
    EXPECT_TRUE(fScreen.Steps().Selected());
    // Grid events are handled only while the grid is selected.
    EXPECT_TRUE(fEditing.HandleSelectedGridEvent(KeyEvent(juce::KeyPress::rightKey)));
    EXPECT_EQ(1ul, fScreen.SelectedStepColumn());
    EXPECT_FALSE(fEditing.HandleCursorButton());
    EXPECT_FALSE(fEditing.StepTableSelected());
    EXPECT_FALSE(fEditing.HandleSelectedGridEvent(KeyEvent(juce::KeyPress::rightKey)));
    // Seeking forward moves the selected column even with the grid not selected, here from 1 to 2.
    EXPECT_TRUE(fEditing.HandleSeek(true));
    EXPECT_EQ(2ul, fScreen.SelectedStepColumn());
}

TEST_F(StepEditing, NothingHappensWhileNoStepEditScreenIsShown)
{
    // With the step-edit screen not current, every call refuses, and no notes are made or removed.
    fPattern.fCurrent = false;
    EXPECT_FALSE(fEditing.HandleDataButton());
    EXPECT_FALSE(fEditing.HandleNoteOn(12, 100, 0));
    EXPECT_FALSE(fEditing.HandleSeek(true));
    EXPECT_FALSE(fEditing.HandleCursorButton());
    EXPECT_FALSE(fEditing.DeleteNotesAtStepSelection());
    fEditing.CreateNoteAtStepSelection();
    EXPECT_TRUE(fPattern.fMade.empty());
    EXPECT_TRUE(fPattern.fRemoved.empty());

    // Without a screen the controls do nothing, and their payloads are still freed.
    fEditing.SetScreen(nullptr);
    // With no screen installed, data and cursor events still report themselves as handled.
    EXPECT_TRUE(fEditing.HandleStepDataEvents(DataEvent(Data, 0.5f, 0)));
    EXPECT_TRUE(fEditing.HandleStepCursorEvents(CursorEvent(0.5f)));
    fEditing.MoveStepSelection(0, 30);
    fEditing.UpdateStepScreen(true);
    EXPECT_TRUE(fPattern.fSeeks.empty());

    // Without a pattern the window and the selection stay.
    fEditing.SetScreen(&fScreen);
    fPattern.fCurrent = true;
    fPattern.fHasPattern = false;
    fEditing.SelectStepCell(4, 4);
    // Without a pattern, the selection request is ignored, and the selection stays at row 0,
    // column 0.
    EXPECT_EQ(std::make_pair(0ul, 0ul), Selected());
    EXPECT_FALSE(fEditing.HandleNoteOn(12, 100, 0));
}

TEST_F(StepEditing, ThePlayLineFollowsTheEngineAndTheWindowFollowsTheLine)
{
    // Position 50 lies inside the window starting at 0, so only the line moves.
    fEditing.ShowPlayPosition(50);
    EXPECT_EQ(50ul, fScreen.PlayPosition());
    EXPECT_EQ(0ul, fScreen.StartTick());
    fPattern.fPreviousBeat = 384;
    // Tick 466 lies past the window's end at 19 × 24 = 456, so the window moves to the previous
    // beat, 384.
    fEditing.ShowPlayPosition(19 * 24 + 10);
    EXPECT_EQ(384ul, fScreen.StartTick()) << "re-anchored when the line left the window";
}
