// A pattern track's notes and controller events: pairing, quantizing, deleting stretches,
// replacing, per-note mute and solo, kits and Mixx broadcasts. The tracks belong to a pattern
// of 96 ticks per quarter in 4/4; a 4-bar track has 1536 ticks.

#include "MidiTestSupport.h"
#include "PatternTestSupport.h"

#include "engine/model/InstrumentList.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/model/pattern/APattern.h"

#include <gtest/gtest.h>

#include <sstream>

using PatternTest::AddNote;
using PatternTest::Notes;

namespace
{
// Every test gets a fresh fixture, so fPattern starts empty each time. Track() returns a reference
// into that pattern, so edits made through it last for the rest of the test.
class TrackTest : public MidiTest::Fixture
{
protected:
    ATrack& Track(int index = 0) { return fPattern.Track(index); }

    APattern fPattern;
};

// The test below expects a count of 2 once one track holds this kit. The caller keeps one
// reference of its own and must give it up with ReleaseRef.
ADrumkit* NewKit(const std::string& path)
{
    ADrumkit* kit = new ADrumkit();
    kit->setInstrumentList(new D2Urod::InstrumentList());
    kit->setName(AHardwareFile(path, ""));
    return kit;
}
}

TEST_F(TrackTest, ANewTrack)
{
    const ATrack& track = Track();
    EXPECT_EQ(4, track.BarLength());
    EXPECT_EQ(kQuantizeSixteenth, track.Quantization());
    EXPECT_FLOAT_EQ(0.0f, track.Swing());
    EXPECT_EQ(0u, track.Id());
    EXPECT_FALSE(track.IsExternal());
    EXPECT_FALSE(track.Muted());
    EXPECT_FALSE(track.IsKitLoaded());
    EXPECT_FALSE(track.HasKit());
    EXPECT_FALSE(track.HasNotes());
    // A sixteenth-note grid on a 4-bar track: 4 bars × 4 beats × 96 ticks = 1536.
    EXPECT_EQ(1536, track.TickLength());
    EXPECT_EQ(96, track.TicksPerBeat());
    // A track built on its own, outside a pattern, reports a length of zero.
    EXPECT_EQ(0, ATrack().TickLength());
}

TEST_F(TrackTest, PairsNoteOnsWithNoteOffs)
{
    ATrack& track = Track();
    // The third argument is the tick and the last is the duration. A duration of -1 leaves the
    // note open until a note-off, which is a note-on with velocity 0.0.
    ANoteEvent on(36, 0.8f, 10, -1, 0, -1);
    track.AddNoteEvent(on, false);
    EXPECT_FALSE(track.HasNotes());
    ANoteEvent off(36, 0.0f, 20, -1, 0, -1);
    track.AddNoteEvent(off, false);
    EXPECT_EQ((std::vector<std::string>{"36@10-20"}), Notes(track));
    // No note-on is waiting now, so this repeated note-off adds nothing and the count stays at 1.
    track.AddNoteEvent(off, false);
    EXPECT_EQ(1u, track.NoteEventCount());

    // A duration of 48 makes the note complete at once: 96 + 48 = 144.
    ANoteEvent whole(38, 0.8f, 96, -1, 0, 48);
    track.AddNoteEvent(whole, false);
    EXPECT_EQ((std::vector<std::string>{"36@10-20", "38@96-144"}), Notes(track));

    // Notes beyond the MIDI range are not stored.
    ANoteEvent high(128, 0.8f, 0, -1, 0, 10);
    // The note above is dropped, so the count is still the two notes stored earlier.
    track.AddNoteEvent(high, false);
    EXPECT_EQ(2u, track.NoteEventCount());

    // A second note-on before the off ends the waiting one there.
    ANoteEvent first(40, 0.8f, 200, -1, 0, -1);
    ANoteEvent second(40, 0.8f, 220, -1, 0, -1);
    ANoteEvent last(40, 0.0f, 230, -1, 0, -1);
    track.AddNoteEvent(first, false);
    track.AddNoteEvent(second, false);
    track.AddNoteEvent(last, false);
    // Both entries are listed from tick 200. The first closes at 220 when the second note-on
    // arrives, and the later one closes at 230 with the note-off.
    EXPECT_EQ((std::vector<std::string>{"36@10-20", "38@96-144", "40@200-220", "40@200-230"}), Notes(track));
}

TEST_F(TrackTest, RecordsWholeNotesOnTheGrid)
{
    struct Case
    {
        const char* what;
        int32_t on;
        int32_t off;
        int32_t duration;
        const char* stored;
        int32_t wantDuration;
    };
    // The grid here is a sixteenth, 96 / 4 = 24 ticks. In the first case both ticks land on 96, so
    // the off is pushed one grid to 120 and a duration of 0 becomes 24. In the second, 10 and 50
    // land on 0 and 48, and a duration of -1 stays -1. In the third, the off at 20 comes before
    // the on at 1500, which lands on 1488, so the note ends at the track end, 1536, and is stored
    // as 48 long.
    const Case cases[] = {
        {"off pushed one grid", 90, 100, 0, "36@96-120", 24},
        {"plain", 10, 50, -1, "36@0-48", -1},
        {"note held over the loop ends with the track", 1500, 20, 0, "36@1488-1536", 48},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ATrack& track = Track();
        // One track is reused for every case, so it is cleared each time.
        track.Clear();
        ANoteEvent on(36, 0.8f, c.on, -1, 0, c.duration);
        ANoteEvent off(36, 0.0f, c.off, -1, 0, -1);
        track.AddNoteEvent(on, off, true);
        EXPECT_EQ(std::vector<std::string>{c.stored}, Notes(track));
        EXPECT_EQ(c.wantDuration, track.StartNoteEvent()->fOn.fDuration);
    }
}

// Deleting 36 over the stretch starting at 1500 leaves 36@200-300 alone but still reports true.
// Note 37 has no events and reports false.
TEST_F(TrackTest, DeletesANotesStretch)
{
    ATrack& track = Track();
    AddNote(track, 36, 200, 300);
    AddNote(track, 38, 10, 20);
    EXPECT_TRUE(track.DeleteNoteEventRange(36, 1500, 100));
    EXPECT_EQ((std::vector<std::string>{"38@10-20", "36@200-300"}), Notes(track));
    EXPECT_FALSE(track.DeleteNoteEventRange(37, 0, 100));
    EXPECT_TRUE(track.DeleteNoteEventRange(36, 0, 2000));
    EXPECT_EQ((std::vector<std::string>{"38@10-20"}), Notes(track));

    // A note reaching into the stretch is cut short, its stored end too.
    for (int32_t duration : {-1, 200})
    {
        // Two forms of the same note are covered: an open note closed by an off at 200, and one
        // stored with a duration of 200. Both are cut to end at 99, one tick before the stretch at
        // 100. A duration of -1 stays -1.
        track.Clear();
        ANoteEvent on(36, 0.8f, 0, -1, 0, duration);
        ANoteEvent off(36, 0.0f, 200, -1, 0, -1);
        track.AddNoteEvent(on, false);
        track.AddNoteEvent(off, false);
        EXPECT_TRUE(track.DeleteNoteEventRange(36, 100, 150));
        ASSERT_EQ(1u, track.NoteEventCount());
        const ATrack::ANoteEntry entry = *track.StartNoteEvent();
        EXPECT_EQ(99, entry.fQuantizedOffTick);
        EXPECT_EQ(99, entry.fRawOffTick);
        EXPECT_EQ(duration < 0 ? -1 : 99, entry.fOn.fDuration);
        // Requantizing with the grid off still gives 99. This shows the cut changed the raw off
        // tick, not only the quantized one.
        track.SetQuantization(kQuantizeOff);
        track.QuantizeNotes();
        EXPECT_EQ(99, track.StartNoteEvent()->fQuantizedOffTick);
        // The sixteenth grid is put back so the next loop pass starts like the first.
        track.SetQuantization(kQuantizeSixteenth);
    }
}

TEST_F(TrackTest, ReplacesAndFindsStretches)
{
    ATrack& track = Track();
    for (int32_t tick : {0, 100, 384, 1000})
        AddNote(track, 36, tick, tick + 10);
    // Notes sit at 0, 100, 384 and 1000. A window of the full 1536 ticks gives an empty range. The
    // window 0 to 384 holds only the notes at 0 and 100.
    ATrack::NoteIterator first;
    ATrack::NoteIterator last;
    track.FindNotesWithinTime(0, 1536, first, last);
    EXPECT_EQ(first, last);
    track.FindNotesWithinTime(0, 384, first, last);
    EXPECT_EQ(2, std::distance(first, last));
    ATrack::NoteEntries window;
    auto out = std::inserter(window, window.end());
    // A window that starts a whole track length past zero still finds two notes.
    track.NotesWithinTime(1536 + 300, 1536 + 1200, out);
    EXPECT_EQ(2u, window.size());

    // An empty list replaces nothing, so all four notes remain.
    track.ReplaceNoteEventsFromPosition(0, 200, ATrack::NoteEntries());
    EXPECT_EQ(4u, track.NoteEventCount());
    // The notes at 0 and 100 give way to the pasted 40@50-60, and those at 384 and 1000 are
    // untouched.
    track.ReplaceNoteEventsFromPosition(0, 200, ATrack::NoteEntries{PatternTest::Entry(40, 50, 60)});
    EXPECT_EQ((std::vector<std::string>{"40@50-60", "36@384-394", "36@1000-1010"}), Notes(track));

    // A paste over the whole length replaces the whole track.
    track.ReplaceNoteEventsFromPosition(0, track.TickLength(), ATrack::NoteEntries{PatternTest::Entry(41, 7, 9)});
    EXPECT_EQ((std::vector<std::string>{"41@7-9"}), Notes(track));

    ATrack::ControlEvents controls{AControlEvent(2, 0.5f, 10), AControlEvent(2, 0.5f, 900)};
    track.ReplaceControlEventsFromPosition(0, track.TickLength(), controls);
    // The event at 900 gives way to the one at 850 and the one at 10 stays, so the count is 2.
    track.ReplaceControlEventsFromPosition(800, 1000, ATrack::ControlEvents{AControlEvent(1, 1.0f, 850)});
    EXPECT_EQ(2u, track.ControlEventCount());
}

TEST_F(TrackTest, ControllerEventsOverwriteHalfABeat)
{
    ATrack& track = Track();
    // Three type-2 events go in at 100, 120 and 160. A type-1 bend follows at 110.
    for (int32_t tick : {100, 120, 160})
    {
        AControlEvent event(2, 0.1f, tick);
        track.AddControlEvent(event, false);
    }
    AControlEvent bend(1, 3.0f, 110);
    track.AddControlEvent(bend, false);
    AControlEvent overwrite(2, 0.9f, 1536 + 90);
    // An overwrite is wrapped into the track, so 1536 + 90 becomes 90, and the event is changed in
    // place. It clears type-2 events within half a beat (48 ticks) after it, which are those at
    // 100 and 120. The event at 160 is 70 ticks away and stays, and so does the bend, which is a
    // different type.
    track.AddControlEvent(overwrite, true);
    EXPECT_EQ(90, overwrite.fTick);
    std::vector<int32_t> ticks;
    for (auto it = track.StartControlEvent(); it != track.EndControlEvent(); ++it)
        ticks.push_back(it->fTick);
    EXPECT_EQ((std::vector<int32_t>{90, 110, 160}), ticks);

    AControlEvent late(2, 0.5f, 1500);
    // The overwrite at 1500 leaves 90, 110 and 160 standing, giving a count of 4.
    track.AddControlEvent(late, true);
    EXPECT_EQ(4u, track.ControlEventCount());

    struct Case
    {
        std::vector<AControlEvent> bends;
        long at;
        float want;
    };
    // LastPitchBendValue reads only type-1 events at or before the tick. In the second case the
    // only bend, at 1200, lies after 1000, so the result is 0. In the fourth case the type-2 event
    // is ignored, which also gives 0.
    const Case cases[] = {
        {{AControlEvent(1, 0.5f, 200), AControlEvent(1, 1.0f, 1200)}, 1000, 0.5f},
        {{AControlEvent(1, 1.0f, 1200)}, 1000, 0.0f},
        {{AControlEvent(1, -2.0f, 0)}, 10, -2.0f},
        {{AControlEvent(2, 0.7f, 10)}, 100, 0.0f},
    };
    for (const Case& c : cases)
    {
        // Each case starts with no controller events.
        track.DeleteAllControlEvents();
        for (AControlEvent event : c.bends)
            track.AddControlEvent(event, false);
        EXPECT_FLOAT_EQ(c.want, track.LastPitchBendValue(c.at)) << c.at;
    }
}

TEST_F(TrackTest, PerNoteMuteAndSolo)
{
    ATrack& track = Track();
    AddNote(track, 36, 0, 10);
    AddNote(track, 38, 20, 30);
    AddNote(track, 42, 40, 50);
    // Lists the note numbers whose stored events carry the muted flag.
    auto muted = [&track]() {
        std::vector<uint32_t> notes;
        for (auto it = track.StartNoteEvent(); it != track.EndNoteEvent(); ++it)
            if (it->fOn.fMuted)
                notes.push_back(it->fOn.fNote);
        return notes;
    };
    track.MuteNotes(42);
    EXPECT_EQ(std::vector<uint32_t>{42}, muted());
    track.SoloNotes(36);
    // Soloing 36 marks every other note as muted.
    EXPECT_EQ((std::vector<uint32_t>{38, 42}), muted());
    // Muting a note silenced by another's solo keeps it silent.
    track.MuteNotes(38);
    EXPECT_EQ((std::vector<uint32_t>{38, 42}), muted());
    // After a second MuteNotes(38) and the solo cleared, only 42 is left muted.
    track.MuteNotes(38);
    track.UnsoloAllNotes();
    EXPECT_EQ(std::vector<uint32_t>{42}, muted());
    track.UnmuteAllNotes();
    EXPECT_TRUE(muted().empty());
    EXPECT_TRUE(track.GetMutedNotes().empty());

    // A muted note stays muted when added.
    track.MuteNotes(50);
    ANoteEvent on(50, 1.0f, 60, -1, 0, 5);
    track.AddNoteEvent(on, false);
    // AddNoteEvent sets the flag on the event the caller passed in, because 50 was muted before
    // any note of it existed.
    EXPECT_TRUE(on.fMuted);
}

TEST_F(TrackTest, MixxSettersBroadcastTheirParameters)
{
    // The log keeps only kMsgTrackMixxParam messages.
    PatternTest::MessageLog log({kMsgTrackMixxParam});
    ATrack& track = Track(3);
    track.SetMixxPan(-70, true);
    track.SetMixxLevel(127, true);
    track.SetMixxFilterParamOneValue(0, true);
    track.SetMixxFilterParamTwoValue(127, true);
    track.SetMixxDelaySend(50, true);
    track.SetMixxLevel(10, false);
    // Only calls passing true may post. The level change passing false adds nothing, yet it still
    // stores 10.
    EXPECT_EQ((std::vector<std::string>{"2506:9/3/0", "2506:1/3/1", "2506:17/3/0", "2506:25/3/1"}), log.Take());
    EXPECT_EQ(50, track.MixxDelaySend());
    EXPECT_EQ(10, track.MixxLevel());
}

TEST_F(TrackTest, KitsAreSharedAndCopied)
{
    ADrumkit* kit = NewKit("drumkits/Shared.tndk");
    Track(0).SetKit(kit);
    // SetKit takes a reference, so the creator's one plus the track's one makes 2.
    EXPECT_EQ(2, kit->RefCount());
    {
        ATrack copy(Track(0));
        // Copying the track adds a reference, and destroying the copy at the end of the block
        // gives it back.
        EXPECT_EQ(3, kit->RefCount());
        EXPECT_TRUE(copy.IsKitLoaded());
    }
    EXPECT_EQ(2, kit->RefCount());
    // Kit() hands out its own reference, which is given back on the next line. The count returns
    // to 2.
    ADrumkit* held = Track(0).Kit();
    EXPECT_EQ(kit, held);
    held->ReleaseRef();
    EXPECT_EQ("Shared", Track(0).KitOrTypeName());
    // Track 9 has no kit set and reports "External".
    EXPECT_EQ("External", Track(9).KitOrTypeName());

    // A kit that is not loaded yet travels as its file.
    Track(1).SetKit(AHardwareFile("drumkits/Later.tndk", ""));
    // Assignment carries the file path, and the kit stays unloaded.
    Track(2) = Track(1);
    EXPECT_EQ("drumkits/Later.tndk", Track(2).KitPath().GetRelativePath());
    EXPECT_FALSE(Track(2).IsKitLoaded());

    // Clearing the kit drops the track's reference, leaving only the creator's. That one is
    // released at the end.
    Track(0).SetKit(static_cast<ADrumkit*>(nullptr));
    EXPECT_EQ(1, kit->RefCount());
    EXPECT_FALSE(Track(0).IsKitLoaded());
    kit->ReleaseRef();
}

TEST_F(TrackTest, RequantizesWhenTheGridChanges)
{
    ATrack& track = Track();
    AddNote(track, 36, 13, 40);
    EXPECT_FALSE(track.NeedsQuantize());
    // Changing the grid marks the track as needing a requantize until QuantizeNotes runs.
    track.SetQuantization(kQuantizeQuarter);
    EXPECT_TRUE(track.NeedsQuantize());
    track.QuantizeNotes();
    EXPECT_FALSE(track.NeedsQuantize());
    // On a quarter grid of 96 ticks, both 13 and 40 land on 0.
    EXPECT_EQ((std::vector<std::string>{"36@0-0"}), Notes(track));
    track.SetQuantization(kQuantizeOff);
    track.QuantizeNotes();
    // The raw ticks are kept, so turning the grid off restores 13-40.
    EXPECT_EQ((std::vector<std::string>{"36@13-40"}), Notes(track));

    std::ostringstream printed;
    track.PrintNoteEvents(printed);
    EXPECT_EQ("NoteEvent note=36 vol=0.8 when=13 quant=13 offset=0 dur=-1, off:40, qOff:40\n", printed.str());
}
