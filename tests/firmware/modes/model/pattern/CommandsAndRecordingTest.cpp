// Recording played notes into a pattern, and the undoable commands that record and edit
// tracks: each Undo alternates between undoing and redoing.

#include "MidiTestSupport.h"
#include "PatternTestSupport.h"

#include "base/errors/AImplementationException.h"
#include "firmware/modes/model/pattern/commands/ACommandSequence.h"
#include "firmware/modes/model/pattern/commands/ADeletePatternNotesCommand.h"
#include "firmware/modes/model/pattern/commands/APreservePatternEventsCommand.h"
#include "firmware/modes/model/pattern/commands/ARecordControlDataCommand.h"
#include "firmware/modes/model/pattern/commands/ARecordPatternNoteCommand.h"
#include "firmware/modes/model/pattern/commands/AReplacePatternNotesCommand.h"
#include "firmware/modes/model/pattern/APattern.h"

#include <gtest/gtest.h>

using PatternTest::AddNote;
using PatternTest::Notes;

namespace
{
// Every track has quantization off, so recorded ticks are stored as given.
class RecordingTest : public MidiTest::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        for (int track = 0; track < APattern::kNumTracks; ++track)
            fPattern.Track(track).SetQuantization(kQuantizeOff);
    }

    // A recorded note-on (duration 0: measure it) or note-off.
    void Record(int track, int note, bool on, long tick, long sequencerTick, long duration = 0)
    {
        // Velocity 0.8 marks a note-on and 0 a note-off. A note-off is always given duration -1,
        // whatever was passed.
        ARecordPatternNoteCommand command(&fPattern, track, note, on ? 0.8f : 0.0f, tick, sequencerTick,
                                          on ? duration : -1);
        command.Execute();
    }

    APattern fPattern;
};

// Records what its Execute and Undo calls saw.
class ALoggedCommand : public ACommand
{
public:
    // Only a pointer to the caller's log is kept, so the log must outlive the command.
    ALoggedCommand(std::vector<std::string>* log, const std::string& name) : fLog(log), fName(name) {}
    void Execute() override { fLog->push_back("do " + fName); }
    void Undo() override
    {
        // The label is chosen before the base Undo runs, so it names what this call does: undo
        // first, then redo on the next call.
        fLog->push_back((fUndone ? "redo " : "undo ") + fName);
        ACommand::Undo();
    }

private:
    std::vector<std::string>* fLog;
    std::string fName;
};
}

// Each case records its steps into a fresh pattern with track 2 set to the given number of bars.
// It then checks the stored notes (note@start-end), the dirty mark, and, when a note is stored,
// the duration kept on its note-on.
TEST_F(RecordingTest, PairsRecordedNotes)
{
    struct Step
    {
        int track;
        int note;
        bool on;
        long tick;
        long sequencerTick;
        long duration;
    };
    struct Case
    {
        const char* what;
        int bars;
        std::vector<Step> steps;
        std::vector<std::string> stored;
        int32_t duration;
    };
    // A measured note gets duration 120 - 96 = 24, while -1 stores no duration. A note struck
    // before tick 0 starts at 0 if its off comes later, and is dropped if the off is at or before
    // 0. In one bar a note held from 380 over the loop end stops at 383, duration 3. A second
    // note-on replaces the first, and an off without an on stores nothing.
    const Case cases[] = {
        {"measured", 4, {{2, 40, true, 96, 5000, 0}, {2, 40, false, 120, 5024, 0}}, {"40@96-120"}, 24},
        {"no duration asked", 4, {{2, 40, true, 96, 5000, -1}, {2, 40, false, 120, 5024, 0}}, {"40@96-120"}, -1},
        {"struck in the count-in", 4, {{2, 40, true, -10, 90, -1}, {2, 40, false, 30, 130, 0}}, {"40@0-30"}, -1},
        {"count-in only", 4, {{2, 40, true, -10, 90, -1}, {2, 40, false, -2, 98, 0}}, {}, 0},
        {"ends at the start", 4, {{2, 40, true, -10, 90, -1}, {2, 40, false, 0, 100, 0}}, {}, 0},
        {"held over the loop", 1, {{2, 40, true, 380, 380, 0}, {2, 40, false, 12, 396, 0}}, {"40@380-383"}, 3},
        {"two note-ons, one off",
         4,
         {{2, 40, true, 10, 10, 0}, {2, 40, true, 20, 20, 0}, {2, 40, false, 30, 30, 0}},
         {"40@20-30"},
         10},
        {"off without on", 4, {{2, 40, false, 30, 30, 0}}, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        APattern pattern;
        pattern.Track(2).SetQuantization(kQuantizeOff);
        pattern.SetBarLength(2, c.bars, false);
        // Clearing the mark after SetBarLength means the later dirty check reflects the recording
        // alone.
        pattern.Dirty(false);
        for (const Step& step : c.steps)
        {
            ARecordPatternNoteCommand command(&pattern, step.track, step.note, step.on ? 0.8f : 0.0f, step.tick,
                                              step.sequencerTick, step.on ? step.duration : -1);
            command.Execute();
        }
        EXPECT_EQ(c.stored, Notes(pattern.Track(2)));
        EXPECT_TRUE(pattern.IsDirty());
        if (!c.stored.empty())
        {
            EXPECT_EQ(c.duration, pattern.Track(2).StartNoteEvent()->fOn.fDuration);
        }
    }
}

// Offs are paired per track, so the same note on tracks 1 and 3 forms two notes. Track 16 is
// outside the pattern: Execute throws and the command stays unexecuted.
TEST_F(RecordingTest, TheSameNoteOnTwoTracksFormsTwoPairs)
{
    Record(1, 40, true, 10, 10);
    Record(3, 40, true, 12, 12);
    Record(1, 40, false, 20, 20);
    Record(3, 40, false, 40, 40);
    EXPECT_EQ(std::vector<std::string>{"40@10-20"}, Notes(fPattern.Track(1)));
    EXPECT_EQ(std::vector<std::string>{"40@12-40"}, Notes(fPattern.Track(3)));
    ARecordPatternNoteCommand bad(&fPattern, 16, 40, 1.0f, 0, 0, 0);
    EXPECT_THROW(bad.Execute(), AImplementationException);
    EXPECT_FALSE(bad.Executed());
}

// After a repeated Execute and an Execute on a copy, one note from 10 to 30 remains. Undoing the
// note-on removes it, and the following undos redo the off and then the on, which brings it back.
TEST_F(RecordingTest, RecordCommandsExecuteOnceAndAlternate)
{
    ARecordPatternNoteCommand on(&fPattern, 0, 36, 0.8f, 10, 10, -1);
    ARecordPatternNoteCommand off(&fPattern, 0, 36, 0.0f, 30, 30, -1);
    on.Execute();
    on.Execute();
    ARecordPatternNoteCommand copy(on);
    copy.Execute();
    off.Execute();
    EXPECT_EQ(std::vector<std::string>{"36@10-30"}, Notes(fPattern.Track(0)));
    on.Undo();
    EXPECT_TRUE(Notes(fPattern.Track(0)).empty());
    off.Undo();
    on.Undo();
    off.Undo();
    EXPECT_EQ(std::vector<std::string>{"36@10-30"}, Notes(fPattern.Track(0)));

    // The event given at 1536 + 40 is stored at tick 40. A repeated Execute adds it once, and each
    // Undo alternates between removing and restoring it.
    ARecordControlDataCommand control(&fPattern, 0, 2, 0.5f, 1536 + 40);
    control.Execute();
    control.Execute();
    EXPECT_EQ(1u, fPattern.Track(0).ControlEventCount());
    control.Undo();
    EXPECT_EQ(0u, fPattern.Track(0).ControlEventCount());
    control.Undo();
    EXPECT_EQ(1u, fPattern.Track(0).ControlEventCount());
    EXPECT_EQ(40, fPattern.Track(0).StartControlEvent()->fTick);
}

TEST_F(RecordingTest, SnapshotCommandsSwapTracks)
{
    ATrack& track = fPattern.Track(0);
    AddNote(track, 36, 10, 20);
    AddNote(track, 38, 30, 40);
    // This Execute only takes a snapshot and the notes stay. The first Undo swaps the two-note
    // snapshot back in for the one-note track, and the second swaps the one-note state back.
    ADeletePatternNotesCommand erase(&fPattern, 0);
    erase.Execute();
    EXPECT_EQ(2u, track.NoteEventCount());
    fPattern.DeleteEventsOnTrackWithNote(0, 38);
    erase.Undo();
    EXPECT_EQ((std::vector<std::string>{"36@10-20", "38@30-40"}), Notes(track));
    erase.Undo();
    EXPECT_EQ(std::vector<std::string>{"36@10-20"}, Notes(track));

    // This Execute clears the track. The note added afterwards is swapped out by the first Undo
    // and comes back on the second.
    AReplacePatternNotesCommand replace(&fPattern, 0);
    replace.Execute();
    EXPECT_FALSE(track.HasNotes());
    AddNote(track, 42, 50, 60);
    replace.Undo();
    EXPECT_EQ(std::vector<std::string>{"36@10-20"}, Notes(track));
    replace.Undo();
    EXPECT_EQ(std::vector<std::string>{"42@50-60"}, Notes(track));

    // A restored note lands on the grid of the moment; notes without an off stay without one.
    track.Clear();
    // A note at raw tick 13 with duration 30 and no matching note-off.
    ANoteEvent withDuration(44, 0.8f, 13, -1, 0, 30);
    track.AddNoteEvent(withDuration, false);
    AControlEvent bend(1, 2.0f, 5);
    track.AddControlEvent(bend, false);
    APreservePatternEventsCommand preserve(&fPattern, 0);
    preserve.Execute();
    track.Clear();
    AddNote(track, 45, 0, 10);
    track.SetQuantization(kQuantizeSixteenth);
    // Restored under sixteenth quantization, tick 13 lands on 24 and its end follows the duration
    // to 54. Swapped back, note 45, which was 0 to 10, reads 0 to 24 on the new grid.
    preserve.Undo();
    EXPECT_EQ(std::vector<std::string>{"44@24-54"}, Notes(track));
    EXPECT_EQ(1u, track.ControlEventCount());
    preserve.Undo();
    EXPECT_EQ(std::vector<std::string>{"45@0-24"}, Notes(track));
    EXPECT_EQ(0u, track.ControlEventCount());

    // Without a pattern or with a bad track nothing happens.
    APreservePatternEventsCommand none;
    // A default-constructed command has no pattern, so its Execute and Undo change nothing. Track
    // 16 is rejected the same way.
    EXPECT_FALSE(none.ValidPatternAndTrack());
    none.Execute();
    none.Undo();
    EXPECT_FALSE(APreservePatternEventsCommand(&fPattern, 16).ValidPatternAndTrack());
}

TEST_F(RecordingTest, AnEmptyTrackSnapshotUndoesWhatWasAdded)
{
    // Snapshots of every track are taken while only track 4 has an event. The first Undo removes
    // the notes recorded on track 1 and the later control event, and the second Undo puts both
    // back.
    ACommandSequence<APreservePatternEventsCommand> all;
    for (int track = 0; track < APattern::kNumTracks; ++track)
    {
        APreservePatternEventsCommand command(&fPattern, track);
        all.AddCommand(command);
    }
    AControlEvent modulation(2, 0.5f, 100);
    fPattern.Track(4).AddControlEvent(modulation, false);
    all.Execute();
    Record(1, 36, true, 10, 10);
    Record(1, 36, false, 20, 20);
    AControlEvent more(2, 0.9f, 300);
    fPattern.Track(4).AddControlEvent(more, false);
    all.Undo();
    EXPECT_FALSE(fPattern.Track(1).HasNotes());
    EXPECT_EQ(1u, fPattern.Track(4).ControlEventCount());
    all.Undo();
    EXPECT_EQ(std::vector<std::string>{"36@10-20"}, Notes(fPattern.Track(1)));
    EXPECT_EQ(2u, fPattern.Track(4).ControlEventCount());
}

// A sequence executes its commands in the order they were added, undoes them last first and redoes
// them first first, as the log shows. After ClearCommands, Execute and Undo log nothing.
TEST(CommandSequenceTest, UndoesLastFirstAndRedoesFirstFirst)
{
    std::vector<std::string> log;
    ACommandSequence<ALoggedCommand> sequence;
    for (const char* name : {"X", "Y", "Z"})
    {
        ALoggedCommand command(&log, name);
        sequence.AddCommand(command);
    }
    EXPECT_EQ(3u, sequence.Size());
    sequence.Execute();
    sequence.Undo();
    sequence.Undo();
    EXPECT_EQ((std::vector<std::string>{"do X", "do Y", "do Z", "undo Z", "undo Y", "undo X", "redo X", "redo Y",
                                        "redo Z"}),
              log);
    sequence.ClearCommands();
    EXPECT_EQ(0u, sequence.Size());
    log.clear();
    sequence.Execute();
    sequence.Undo();
    EXPECT_TRUE(log.empty());
}
