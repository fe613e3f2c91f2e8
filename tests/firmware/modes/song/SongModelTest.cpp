// The song's entries and position: inserting, deleting, the end entry, loading the entries'
// patterns, copies, the patterns entries share until one is edited, flags and the positioning
// operations.

#include "FirmwareServicesDouble.h"
#include "MidiTestSupport.h"
#include "SongTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace SongTest;

namespace
{
class SongModelTest : public MidiTest::Fixture
{
protected:
    // A new song of entries A, B, C (each naming a missing file) and the end entry; A current.
    ASong& MakeSong()
    {
        fSong = std::make_unique<ASong>(AHardwareFile("songs/S.tnsn", ""));
        Fill(*fSong, {FileEntry(File("A")), FileEntry(File("B")), FileEntry(File("C"))});
        fSong->SetClean();
        return *fSong;
    }
    static AHardwareFile File(const std::string& name) { return AHardwareFile("patterns/" + name + ".tnpt", ""); }
    static std::string CurrentName(ASong& song) { return song.GetCurrentPattern()->GetPatternFile().GetFileBaseName(); }
    // No event thread runs here to close the wait screen a load opens: the stand-in takes it.
    static void Load(ASong& song)
    {
        FirmwareServicesDouble services;
        song.LoadData();
    }

    std::unique_ptr<ASong> fSong;
};

TEST_F(SongModelTest, InsertingBeforeAndAfterTheCurrentEntry)
{
    const struct
    {
        int offset;
        const char* names;
        const char* current;
    } cases[] = {{0, "Ax1,Newx1,Bx1,Cx1,x1", "New"},
                 {1, "Ax1,Bx1,Newx1,Cx1,x1", "B"},
                 {-1, "Newx1,Ax1,Bx1,Cx1,x1", "New"},
                 {-9, "Newx1,Ax1,Bx1,Cx1,x1", "New"},
                 {9, "Ax1,Bx1,Cx1,x1,Newx1", "B"}};
    for (const auto& c : cases)
    {
        ASong& song = MakeSong();
        song.StepCurrentPattern(1);
        EXPECT_TRUE(song.InsertPatternBeforeOffset(c.offset, FileEntry(File("New"))));
        EXPECT_EQ(c.names, Names(song)) << c.offset;
        EXPECT_EQ(c.current, CurrentName(song)) << c.offset;
        EXPECT_TRUE(song.IsDirty()) << c.offset;
    }
}

TEST_F(SongModelTest, DeletingNeverTakesTheEndEntry)
{
    const struct
    {
        int offset;
        bool deleted;
        const char* names;
        const char* current;
    } cases[] = {{0, true, "Ax1,Cx1,x1", "C"},  {1, true, "Ax1,Bx1,x1", "B"}, {-1, true, "Bx1,Cx1,x1", "B"},
                 {2, false, "Ax1,Bx1,Cx1,x1", "B"}, {-2, false, "Ax1,Bx1,Cx1,x1", "B"}};
    for (const auto& c : cases)
    {
        ASong& song = MakeSong();
        song.StepCurrentPattern(1);
        EXPECT_EQ(c.deleted, song.DeletePatternAtOffset(c.offset)) << c.offset;
        EXPECT_EQ(c.names, Names(song)) << c.offset;
        EXPECT_EQ(c.current, CurrentName(song)) << c.offset;
        EXPECT_EQ(c.deleted, song.IsDirty()) << c.offset;
    }
}

TEST_F(SongModelTest, PositioningStopsAtTheEnds)
{
    ASong& song = MakeSong();
    song.StepCurrentPattern(-3);
    EXPECT_EQ(0, song.GetCurrentPatternIndex());
    song.StepCurrentPattern(2);
    EXPECT_EQ(2, song.GetCurrentPatternIndex());
    song.StepCurrentPattern(9);
    EXPECT_EQ(3, song.GetCurrentPatternIndex());
    EXPECT_FALSE(song.CurrentPatternIsValid());
    song.ResetCurrentPattern();
    EXPECT_EQ(0, song.GetCurrentPatternIndex());
    song.GoToEndPattern();
    EXPECT_EQ(3, song.GetCurrentPatternIndex());
    // Indices count entries with a pattern; one beyond the entries means the first.
    for (const auto& c : {std::pair<int, int>{2, 2}, {0, 0}, {4, 0}, {3, 0}})
    {
        song.SetPatternByIndex(c.first);
        EXPECT_EQ(c.second, song.GetCurrentPatternIndex()) << c.first;
    }
    EXPECT_EQ(nullptr, song.GetPatternByIndex(4));
    EXPECT_EQ(nullptr, song.GetPatternByOffset(-1));
    EXPECT_EQ("B", song.GetPatternByOffset(1)->GetPatternFile().GetFileBaseName());
    // A seek to the beginning keeps the entry and restarts its passes.
    song.StepCurrentPattern(2);
    song.GetCurrentPattern()->IncrementRepeat();
    song.OnSeekToBeginning();
    EXPECT_EQ(2, song.GetCurrentPatternIndex());
    EXPECT_EQ(1, song.GetCurrentPattern()->GetCurrentRepeat());
}

TEST_F(SongModelTest, LoadingKeepsEntriesThatCannotLoadAndOneEndEntry)
{
    ASong& song = MakeSong();
    song.StepCurrentPattern(1);
    Load(song);
    EXPECT_EQ("Ax1,Bx1,Cx1,x1", Names(song));
    EXPECT_EQ("B", CurrentName(song));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(song.GetPatternByIndex(i)->IsLoaded());
    // The end entry current stays current; giving it a file appends a new one.
    song.GoToEndPattern();
    Load(song);
    EXPECT_EQ(3, song.GetCurrentPatternIndex());
    song.GetCurrentPattern()->SetPatternFile(File("D"));
    song.AddEndPattern();
    EXPECT_EQ("Ax1,Bx1,Cx1,Dx1,x1", Names(song));
    // A song of its end entry alone.
    ASong empty(AHardwareFile("songs/E.tnsn", ""));
    Load(empty);
    EXPECT_EQ("x1", Names(empty));
    EXPECT_EQ(0, empty.GetCurrentPatternIndex());
}

TEST_F(SongModelTest, ACopyKeepsEverythingAndTheCurrentEntry)
{
    ASong& song = MakeSong();
    song.GetPatternByIndex(1)->SetRepeatCount(4);
    song.SetPresetForBus("delay", File("Echo"));
    song.StepCurrentPattern(2);
    song.GetCurrentPattern()->IncrementRepeat();
    const ASong copy(song);
    ASong& same = const_cast<ASong&>(copy);
    EXPECT_EQ("Ax1,Bx4,Cx1,x1", Names(same));
    EXPECT_EQ(2, same.GetCurrentPatternIndex());
    EXPECT_EQ(1, same.GetCurrentPattern()->GetCurrentRepeat());
    EXPECT_EQ(song.Presets(), same.Presets());
    EXPECT_TRUE(same.IsDirty());
    EXPECT_FALSE(same.MediaHasLooped());
    EXPECT_EQ(song.File(), same.File());
}

TEST_F(SongModelTest, OnlyChangesMakeTheSongDirty)
{
    ASong& song = MakeSong();
    song.SetWritable(true);
    EXPECT_FALSE(song.IsDirty());
    song.SetWritable(false);
    EXPECT_TRUE(song.IsDirty());
    song.SetClean();
    song.SetPresetForBus("reverb", File("Hall"));
    EXPECT_TRUE(song.IsDirty());
}

TEST_F(SongModelTest, EntriesCopyAndCountTheirPasses)
{
    ASong::APatternEntry entry;
    EXPECT_FALSE(entry.IsValid());
    EXPECT_TRUE(entry.IsEndEntry());
    EXPECT_EQ(1, entry.GetRepeatCount());
    entry.SetPatternFile(File("A"));
    entry.SetRepeatCount(5);
    entry.IncrementRepeat();
    EXPECT_TRUE(entry.IsValid());
    ASong::APatternEntry copy(entry);
    EXPECT_EQ(2, copy.GetCurrentRepeat());
    copy.SetRepeatCount(200);
    EXPECT_EQ(200, copy.GetRepeatCount());
    EXPECT_EQ(1, copy.GetCurrentRepeat());
    // A missing file does not load and the entry says so.
    {
        FirmwareServicesDouble services;
        EXPECT_FALSE(copy.LoadPattern());
    }
    EXPECT_FALSE(copy.IsLoaded());
    APattern pattern = OneBar("P", {0});
    pattern.SetLive(true); // pattern mode's own pattern, handed over by a quick song
    copy.SetPattern(&pattern);
    EXPECT_TRUE(copy.IsLoaded());
    EXPECT_FALSE(copy.GetPattern().Live());
    EXPECT_EQ("P", copy.GetPatternFile().GetFileBaseName());
    copy.SetPatternFile(File("Q"));
    EXPECT_FALSE(copy.IsLoaded());
}

// Entries share a pattern until one of them is edited: the edit goes to a copy of that entry's
// own, made once, and the others keep playing the pattern as it was.
TEST_F(SongModelTest, AnEditThroughOneEntryLeavesTheOthersAsTheyWere)
{
    const struct
    {
        const char* edit;
        std::function<void(APattern&)> change;
        std::function<bool(const APattern&)> changed;
    } cases[] = {
        {"tempo", [](APattern& p) { p.SetTempo(90.0f, false); }, [](const APattern& p) { return p.Tempo() == 90.0f; }},
        {"a recorded note",
         [](APattern& p) {
             ANoteEvent on(38, 0.5f, 48, -1, 0, ANoteEvent::kNoDuration);
             ANoteEvent off(38, 0.0f, 60, -1, 0, ANoteEvent::kNoDuration);
             p.Track(0).AddNoteEvent(on, false);
             p.Track(0).AddNoteEvent(off, false);
         },
         [](const APattern& p) { return p.Track(0).NoteEventCount() == 3; }},
        {"bar length", [](APattern& p) { p.SetBarLength(0, 2, false); },
         [](const APattern& p) { return p.BarLength(0) == 2; }},
        {"a kit", [](APattern& p) { p.AssignKitToTrack(AHardwareFile("drumkits/Rock.tndk", ""), 1); },
         [](const APattern& p) { return p.KitPathForTrack(1).GetFileBaseName() == "Rock"; }},
        {"a track muted", [](APattern& p) { p.MuteTrack(2, true); }, [](const APattern& p) { return p.Muted(2); }},
    };
    for (const auto& c : cases)
    {
        const APattern pattern = OneBar("P", {0, 192});
        ASong::APatternEntry source;
        source.SetPattern(&pattern);
        ASong song(AHardwareFile("songs/S.tnsn", ""));
        Fill(song, {source, source, source});
        ASong::APatternEntry* edited = song.GetPatternByIndex(1);
        ASSERT_TRUE(edited->SharesPatternWith(source)) << c.edit;

        APattern& own = edited->EditPattern();
        c.change(own);
        EXPECT_EQ(&own, &edited->EditPattern()) << c.edit;
        EXPECT_TRUE(c.changed(edited->GetPattern())) << c.edit;
        EXPECT_FALSE(edited->SharesPatternWith(source)) << c.edit;
        for (const ASong::APatternEntry* other : {song.GetPatternByIndex(0), song.GetPatternByIndex(2), &source})
        {
            EXPECT_FALSE(c.changed(other->GetPattern())) << c.edit;
            EXPECT_TRUE(other->SharesPatternWith(source)) << c.edit;
        }
        // The copy was the pattern as it stood: loaded, named, its notes and settings.
        EXPECT_TRUE(edited->IsLoaded()) << c.edit;
        EXPECT_EQ("P", edited->GetPattern().Name().GetFileBaseName()) << c.edit;
        EXPECT_FALSE(edited->GetPattern().Live()) << c.edit;
        EXPECT_GE(edited->GetPattern().Track(0).NoteEventCount(), 2u) << c.edit;
    }
}

// A new pattern or file for one entry leaves the entries that shared its pattern with it; new
// entries share the one blank pattern, which an edit of one of them never reaches.
TEST_F(SongModelTest, OneEntryTakingAnotherPatternLeavesTheOthers)
{
    const APattern p = OneBar("P", {0, 192});
    const APattern q = OneBar("Q", {96});
    const struct
    {
        const char* how;
        std::function<void(ASong::APatternEntry&)> change;
        bool loaded;
        const char* name;
    } cases[] = {
        {"a pattern", [&q](ASong::APatternEntry& e) { e.SetPattern(&q); }, true, "Q"},
        {"a shared pattern", [&q](ASong::APatternEntry& e) { e.SetPattern(std::make_shared<APattern>(q)); }, true, "Q"},
        {"a file", [](ASong::APatternEntry& e) { e.SetPatternFile(File("Q")); }, false, "Q"},
    };
    for (const auto& c : cases)
    {
        ASong::APatternEntry source;
        source.SetPattern(&p);
        ASong song(AHardwareFile("songs/S.tnsn", ""));
        Fill(song, {source, source});
        ASong::APatternEntry& changed = *song.GetPatternByIndex(0);
        c.change(changed);
        EXPECT_EQ(c.loaded, changed.IsLoaded()) << c.how;
        EXPECT_EQ(c.name, changed.GetPatternFile().GetFileBaseName()) << c.how;
        if (c.loaded)
        {
            EXPECT_EQ(1u, changed.GetPattern().Track(0).NoteEventCount()) << c.how;
        }
        // Whatever the entry still holds, an edit through it is its own.
        changed.EditPattern().SetTempo(80.0f, false);
        const ASong::APatternEntry& other = *song.GetPatternByIndex(1);
        EXPECT_TRUE(other.SharesPatternWith(source)) << c.how;
        EXPECT_EQ(120.0f, other.GetPattern().Tempo()) << c.how;
        EXPECT_EQ(2u, other.GetPattern().Track(0).NoteEventCount()) << c.how;
        EXPECT_EQ("Qx1,Px1,x1", Names(song)) << c.how;
    }

    ASong::APatternEntry first;
    ASong::APatternEntry second;
    EXPECT_TRUE(first.SharesPatternWith(second));
    first.EditPattern().SetTempo(90.0f, false);
    EXPECT_FALSE(first.SharesPatternWith(second));
    EXPECT_EQ(120.0f, second.GetPattern().Tempo());
    EXPECT_EQ(120.0f, ASong::APatternEntry().GetPattern().Tempo());
}
}
