// ROLL's repeats on the port timer (stepped by hand), their periods and grid delays in pattern
// mode, scheduled rolls; and the HOLD latch.

#include "MidiTestSupport.h"

#include "engine/model/Instrument.h"
#include "firmware/modes/model/notes/ANoteHolder.h"
#include "firmware/modes/pattern/APatternRoll.h"
#include "firmware/modes/model/notes/ARollingNoteHandler.h"
#include "firmware/modes/model/pattern/APattern.h"

#include <gtest/gtest.h>

using MidiTest::Realtime;
using MidiTest::Recorded;

namespace
{
class RollTest : public MidiTest::Fixture
{
protected:
    // Builds a note-on status message; the velocity defaults to 100.
    static AMidiInput::MidiEventData Note(uint32_t note, uint32_t velocity = 100)
    {
        AMidiInput::MidiEventData data;
        data.status = 0x90;
        data.data1 = note;
        data.data2 = velocity;
        return data;
    }
    // Steps the port timer by that many milliseconds; the events the repeats posted.
    std::vector<Recorded> Step(int ms)
    {
        // Ticks one millisecond at a time, so each repeat fires on its exact millisecond rather
        // than once per call.
        for (int i = 0; i < ms; ++i)
            fTimer.NotifyClients(++fTime);
        return fEvents->Take();
    }
    static std::vector<Recorded> Repeat(uint32_t note, uint32_t velocity = 100)
    {
        const std::string data = "s=0x90 " + std::to_string(note) + " " + std::to_string(velocity) + " ch=0";
        // Each repeat posts a note-off and then a note-on of the same message, both flagged as
        // rolling notes.
        return {Realtime(NoteOff, data, kRollingNote), Realtime(NoteOn, data, kRollingNote)};
    }

    ARollingNoteHandler fHandler;
    int fTime = 0;
};
}

TEST_F(RollTest, PeriodsFollowTempoAndGrid)
{
    struct Case
    {
        float bpm;
        int quantization;
        int period;
    };
    // At 120 BPM a grid of 1 gives 500 ms and finer grids give shorter periods truncated to whole
    // ms (3 gives 500/3 = 166). A grid of 0 behaves like 1, and a tempo of 0 gives the same 125 ms
    // as 120 BPM at grid 4.
    const Case cases[] = {{120, 1, 500}, {120, 2, 250}, {120, 3, 166}, {120, 4, 125}, {120, 5, 83},
                          {120, 6, 62},  {120, 7, 41},  {120, 8, 31},  {120, 0, 500}, {240, 8, 15},
                          {240, 4, 62},  {0, 4, 125}};
    for (const Case& c : cases)
        EXPECT_EQ(c.period, APatternRoll::Period(c.bpm, c.quantization)) << c.bpm << " " << c.quantization;

    struct Delay
    {
        float bpm;
        int quantization;
        float swing;
        long position;
        int delay;
    };
    // With 96 as the second argument, position 24 sits on a grid point and waits a whole 125 ms
    // period, as does 0; 13 waits 57, matching 11 positions at 500/96 ms each. Swing 0.5 lengthens
    // that wait to 88.
    const Delay delays[] = {{120, 4, 0.0f, 13, 57}, {120, 4, 0.0f, 24, 125}, {120, 4, 0.5f, 13, 88},
                            {120, 4, 0.0f, 0, 125}, {240, 4, 0.0f, 13, 28},  {120, 0, 0.0f, 90, 31}};
    for (const Delay& d : delays)
        EXPECT_EQ(d.delay, APatternRoll::Delay(d.bpm, 96, d.quantization, d.swing, d.position)) << d.position;
}

TEST_F(RollTest, AScheduledRollStrikesOnTheGridThenRepeats)
{
    fHandler.SetRolling(true);
    // Period 125 ms, delay 30 ms: the note is struck at 30 ms and then repeats every 125 ms.
    fHandler.ScheduleRollingNote(Note(36), 125, 30);
    EXPECT_TRUE(fHandler.ScheduledRollingNotes());
    EXPECT_TRUE(Step(29).empty());
    EXPECT_EQ(Repeat(36), Step(1));
    EXPECT_FALSE(fHandler.ScheduledRollingNotes());
    EXPECT_TRUE(fHandler.NoteRolls(36));
    EXPECT_TRUE(Step(124).empty());
    EXPECT_EQ(Repeat(36), Step(1));
    fHandler.SetRolling(false);
    // Turning rolling off stops the repeats.
    EXPECT_TRUE(Step(300).empty());
}

TEST_F(RollTest, AReleaseBeforeTheGridPointCancels)
{
    fHandler.SetRolling(true);
    fHandler.ScheduleRollingNote(Note(36), 125, 30);
    EXPECT_TRUE(Step(10).empty());
    fHandler.CancelScheduledRollingNote(36);
    EXPECT_FALSE(fHandler.ScheduledRollingNotes());
    EXPECT_TRUE(Step(300).empty());
    EXPECT_FALSE(fHandler.NoteRolls(36));

    fHandler.ScheduleRollingNote(Note(37), 125, 30);
    fHandler.ScheduleRollingNote(Note(38), 125, 40);
    // Clears every scheduled note at once.
    fHandler.CancelScheduledRollingNotes();
    EXPECT_TRUE(Step(300).empty());
}

TEST_F(RollTest, TwoPadsBeforeOneGridPointRollTogether)
{
    fHandler.SetRolling(true);
    fHandler.ScheduleRollingNote(Note(36, 90), 100, 20);
    fHandler.ScheduleRollingNote(Note(38, 70), 100, 20);
    // The first to fire is struck; both roll from there.
    const std::vector<Recorded> struck = Step(20);
    ASSERT_EQ(2u, struck.size());
    // Two notes scheduled for the same point post a single strike, from whichever fires first, yet
    // both start rolling.
    EXPECT_TRUE(struck == Repeat(36, 90) || struck == Repeat(38, 70));
    EXPECT_TRUE(fHandler.NoteRolls(36));
    EXPECT_TRUE(fHandler.NoteRolls(38));
    EXPECT_TRUE(Step(99).empty());
    // After one period both notes repeat, giving four events.
    EXPECT_EQ(4u, Step(1).size());
    fHandler.RemoveRollingNote(36);
    EXPECT_EQ(Repeat(38, 70), Step(100));
}

TEST_F(RollTest, NoDelayRollsAtOnceAndPatternModeUsesTheTrackGrid)
{
    fHandler.SetRolling(true);
    // A delay of 0 starts rolling at once without scheduling, and the first events come one period
    // later.
    fHandler.ScheduleRollingNote(Note(40), 50, 0);
    EXPECT_FALSE(fHandler.ScheduledRollingNotes());
    EXPECT_TRUE(Step(49).empty());
    EXPECT_EQ(Repeat(40), Step(1));
    fHandler.RemoveRollingNote(40);

    APattern pattern;
    pattern.SetQuantization(2, 2, false);
    // Track 2's grid of 2 gives the 250 ms period.
    APatternRoll::Start(fHandler, Note(41), pattern, 2, nullptr);
    EXPECT_TRUE(Step(249).empty());
    EXPECT_EQ(Repeat(41), Step(1));
    // A second start of a rolling note changes nothing.
    APatternRoll::Start(fHandler, Note(41), pattern, 0, nullptr);
    EXPECT_EQ(Repeat(41), Step(250));
    fHandler.SetRolling(false);
}

TEST_F(RollTest, HoldLatchesAndReleases)
{
    ANoteHolder holder;
    const boost::shared_ptr<D2Urod::Instrument> gate(new D2Urod::Instrument("36", "", nullptr));
    const boost::shared_ptr<D2Urod::Instrument> other(new D2Urod::Instrument("38", "", nullptr));
    // With no pad down, toggling does not start a hold.
    EXPECT_FALSE(holder.ToggleHold());
    EXPECT_FALSE(holder.Holding());

    // Pressing the same note twice while not holding still reports true.
    EXPECT_TRUE(holder.NoteOn(36, gate));
    EXPECT_TRUE(holder.NoteOn(36, gate));
    EXPECT_FALSE(holder.ToggleHold());
    EXPECT_TRUE(holder.Holding());
    // A release during hold keeps the note latched.
    EXPECT_TRUE(holder.NoteOff(36, gate));
    EXPECT_TRUE(holder.NoteIsHeld(36));
    // One re-press releases one latch of a note latched twice.
    EXPECT_FALSE(holder.NoteOn(36, gate));
    EXPECT_TRUE(holder.NoteIsHeld(36));
    EXPECT_FALSE(holder.NoteOn(36, gate));
    EXPECT_FALSE(holder.NoteIsHeld(36));
    EXPECT_FALSE(holder.Holding());

    EXPECT_TRUE(holder.NoteOn(38, other));
    EXPECT_FALSE(holder.ToggleHold());
    EXPECT_TRUE(holder.NoteOn(40, gate));
    EXPECT_FALSE(holder.ToggleHold()); // pads down while holding join the latch
    EXPECT_TRUE(holder.Holding());
    EXPECT_TRUE(holder.ToggleHold()); // nothing down: hold ends
    EXPECT_FALSE(holder.Holding());
    // Pads 38 and 40 were never released, so the holder still has notes after the hold ends.
    EXPECT_FALSE(holder.Empty());
    EXPECT_TRUE(holder.NoteOn(42, gate));
    // FlushNotes clears everything, whether it is pressed or latched.
    holder.FlushNotes();
    EXPECT_TRUE(holder.Empty());
    // A release of another instrument leaves the pressed pad down: it latches.
    EXPECT_FALSE(holder.NoteOff(42, other));
    EXPECT_FALSE(holder.ToggleHold());
    EXPECT_TRUE(holder.NoteIsHeld(42));
}
