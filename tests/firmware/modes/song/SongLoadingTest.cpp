// Loading a long song for playback: however many entries name them, each pattern file and each
// kit is read once, the entries of one pattern share it and play the same kits, and one wait
// screen stands for the whole load. Counted in reads, screens, objects and heap bytes, never
// in time.

#include "../../storage/StoreFixture.h"
#include "SanitizedBuild.h"
#include "SongTestSupport.h"

#include "firmware/core/firmware/AFirmware.h"
#include "firmware/core/events/AFirmwareServices.h"
#include "firmware/modes/model/pattern/file/APatternFile.h"
#include "firmware/modes/model/song/ASongLoader.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace SongTest;

namespace
{
// The bytes the heap hands out now, small blocks and mapped ones.
long HeapInUse()
{
    // mallinfo2 is glibc's heap report: uordblks holds the bytes in use in the arenas and hblkhd
    // the bytes in mmapped blocks, so their sum counts both kinds of allocation.
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>(info.uordblks + info.hblkhd);
}

// Counts the wait screens asked for and the events posted; shows nothing.
class CountingServices : public AFirmwareServices
{
public:
    // Counts KitDataLoadComplete events; since no queue takes the event, its data is freed here,
    // and true reports the post as accepted.
    bool AddEvent(const AFirmwareEvent& event) override
    {
        if (event.Type() == KitDataLoadComplete)
            ++fLoadsComplete;
        AFirmwareEvent::DeallocateData(event);
        return true;
    }
    // Only counts; the message and the second argument are ignored, and true tells the caller the
    // screen opened.
    bool OpenWaitScreen(const std::string&, int) override
    {
        ++fWaitScreens;
        return true;
    }
    void HandleRealtimeEvent(const AFirmwareEvent& event) override { AFirmwareEvent::DeallocateData(event); }
    bool ShowNote(const std::string&) override { return true; }
    void SlaveToExternalTempo(bool) override {}
    void SendClock(bool) override {}

    // Both counters start at zero; the load test resets them for each case by assigning a fresh
    // object.
    int fWaitScreens = 0;
    int fLoadsComplete = 0;
};

class SongLoadingTest : public StoreTest::StoreFixture
{
protected:
    // The previous services are kept so that TearDown can put them back. The two kits are created
    // on the user store, then four patterns name them by path.
    void SetUp() override
    {
        StoreFixture::SetUp();
        AHardwareFileManager::Install(&Manager());
        fPrevious = AFirmwareServices::Installed();
        AFirmwareServices::Install(&fServices);
        ASSERT_TRUE(ADrumkit::CreateNewDrumkitFile(Kit("Rock")));
        ASSERT_TRUE(ADrumkit::CreateNewDrumkitFile(Kit("Jazz")));
        // Verse plays Rock; Chorus plays Rock and Jazz; Bridge plays Jazz; Empty plays nothing.
        WritePattern("Verse", {{0, "Rock", 36}});
        WritePattern("Chorus", {{0, "Rock", 38}, {1, "Jazz", 42}});
        WritePattern("Bridge", {{3, "Jazz", 36}});
        WritePattern("Empty", {});
    }
    void TearDown() override
    {
        AFirmwareServices::Uninstall(&fServices);
        AFirmwareServices::Install(fPrevious);
        AHardwareFileManager::Install(nullptr);
        StoreFixture::TearDown();
    }

    struct TrackUse
    {
        int track;
        std::string kit;
        uint32_t note;
    };

    AHardwareFile Kit(const std::string& name) { return AHardwareFile("drumkits/" + name + ".tndk", User()); }
    AHardwareFile Pattern(const std::string& name) { return AHardwareFile("patterns/" + name + ".tnpt", User()); }

    // For each use, the kit is assigned to the track and a note-on at tick 0 (velocity 1) and a
    // note-off at tick 10 (velocity 0) are added. An empty list saves a pattern with no kit and no
    // notes, which is why a song of "Empty" alone reads no kit.
    void WritePattern(const std::string& name, const std::vector<TrackUse>& uses)
    {
        APattern pattern;
        for (const TrackUse& use : uses)
        {
            pattern.AssignKitToTrack(Kit(use.kit), use.track);
            ANoteEvent on(use.note, 1.0f, 0, -1, 0, ANoteEvent::kNoDuration);
            ANoteEvent off(use.note, 0.0f, 10, -1, 0, ANoteEvent::kNoDuration);
            pattern.Track(use.track).AddNoteEvent(on, false);
            pattern.Track(use.track).AddNoteEvent(off, false);
        }
        ASSERT_TRUE(APatternFile::SaveToFile(&pattern, Pattern(name))) << name;
    }

    // A song of `count` entries naming the patterns in turn.
    void FillSong(ASong& song, int count, const std::vector<std::string>& names)
    {
        song.AddEndPattern();
        song.GoToEndPattern();
        for (int i = 0; i < count; ++i)
        {
            song.InsertPatternBeforeOffset(0, FileEntry(Pattern(names[static_cast<size_t>(i) % names.size()])));
            song.StepCurrentPattern(1);
        }
        song.ResetCurrentPattern();
    }

    CountingServices fServices;
    AFirmwareServices* fPrevious = nullptr;
};

TEST_F(SongLoadingTest, EachPatternAndKitIsReadOnceBehindOneWaitScreen)
{
    struct Case
    {
        int entries;
        std::vector<std::string> patterns;
        long patternReads;
        long kitReads;
    };
    // The expected reads count distinct files: 600 entries cycling Verse, Chorus, Bridge, Verse
    // name 3 patterns, which between them use Rock and Jazz, so 2 kit reads. "Empty" alone names 1
    // pattern and no kit.
    const Case cases[] = {
        {1, {"Verse"}, 1, 1},
        {40, {"Verse", "Chorus"}, 2, 2},
        {600, {"Verse", "Chorus", "Bridge", "Verse"}, 3, 2},
        {600, {"Empty"}, 1, 0},
        {3000, {"Bridge", "Verse", "Chorus", "Empty"}, 4, 2},
    };
    for (const Case& c : cases)
    {
        const std::string what = std::to_string(c.entries) + " entries of " + std::to_string(c.patterns.size());
        fServices = CountingServices();
        ASong song(AHardwareFile("songs/Long.tnsn", User()));
        FillSong(song, c.entries, c.patterns);
        // Total gives running counts across the whole process, so each case compares the counts
        // before and after its own load.
        const ASongLoader::Reads before = ASongLoader::Total();
        song.LoadData();
        const ASongLoader::Reads after = ASongLoader::Total();

        EXPECT_EQ(c.patternReads, after.patterns - before.patterns) << what;
        EXPECT_EQ(c.kitReads, after.kits - before.kits) << what;
        EXPECT_EQ(1, fServices.fWaitScreens) << what;
        EXPECT_EQ(1, fServices.fLoadsComplete) << what;
        // The count includes the end entry that FillSong adds.
        ASSERT_EQ(c.entries + 1, song.GetPatternCount()) << what;

        // Every entry is loaded, and all the entries play the same kit for one kit file.
        std::map<AHardwareFile, std::set<const ADrumkit*>> kits;
        for (int i = 0; i < c.entries; ++i)
        {
            ASong::APatternEntry* entry = song.GetPatternByIndex(i);
            ASSERT_TRUE(entry->IsLoaded()) << what << ", entry " << i;
            EXPECT_FALSE(entry->GetPattern().IsDirty()) << what << ", entry " << i;
            for (int track = 0; track < APattern::kNumTracks; ++track)
            {
                const ATrack& played = entry->GetPattern().Track(track);
                // Tracks without notes are skipped, so a track with no kit is never looked up.
                if (!played.HasNotes())
                    continue;
                // Each LoadedKit call here is paired with the ReleaseRef below.
                ADrumkit* kit = played.LoadedKit();
                ASSERT_NE(nullptr, kit) << what << ", entry " << i << ", track " << track;
                kits[played.KitPath()].insert(kit);
                kit->ReleaseRef();
            }
        }
        // The number of distinct kit paths must equal the kit reads, and each path must map to a
        // single object across all entries.
        EXPECT_EQ(static_cast<size_t>(c.kitReads), kits.size()) << what;
        for (const auto& named : kits)
            EXPECT_EQ(1u, named.second.size()) << what << ": " << named.first.GetRelativePath();
    }
}

TEST_F(SongLoadingTest, EntriesThatCannotBeReadStayUnloadedAndTheRestLoads)
{
    ASong song(AHardwareFile("songs/Holes.tnsn", User()));
    song.AddEndPattern();
    song.GoToEndPattern();
    // "Gone" has no file. Of the 3 pattern reads expected, one is a single failed attempt shared
    // by both "Gone" entries.
    for (const char* name : {"Verse", "Gone", "Verse", "Gone", "Bridge"})
    {
        song.InsertPatternBeforeOffset(0, FileEntry(Pattern(name)));
        song.StepCurrentPattern(1);
    }
    song.ResetCurrentPattern();
    const ASongLoader::Reads before = ASongLoader::Total();
    song.LoadData();
    EXPECT_EQ(3, ASongLoader::Total().patterns - before.patterns);
    EXPECT_EQ(1, fServices.fWaitScreens);
    const bool loaded[] = {true, false, true, false, true};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(loaded[i], song.GetPatternByIndex(i)->IsLoaded()) << i;
    // Loading again reads only what is still missing.
    song.LoadData();
    // The second LoadData makes just one more pattern read, the retry of "Gone", and opens one
    // more wait screen.
    EXPECT_EQ(4, ASongLoader::Total().patterns - before.patterns);
    EXPECT_EQ(2, fServices.fWaitScreens);
}

// Entries that name one pattern file hold one pattern object, however they came to name it.
TEST_F(SongLoadingTest, EntriesOfOnePatternFileShareOnePattern)
{
    // "Verse" appears twice, so 4 names give 3 distinct files, the count checked for every case
    // below.
    const std::vector<std::string> names = {"Verse", "Chorus", "Verse", "Bridge"};
    const AHardwareFile file("songs/Shared.tnsn", User());
    auto loaded = [&](int entries) {
        auto song = std::make_unique<ASong>(file);
        FillSong(*song, entries, names);
        song->LoadData();
        return song;
    };
    const struct
    {
        const char* how;
        std::function<std::unique_ptr<ASong>()> make;
    } cases[] = {
        {"loaded together", [&] { return loaded(40); }},
        {"read from the song's file",
         [&] {
             ASong written(file);
             FillSong(written, 40, names);
             // A forced save is used, and the song is then read from the written file before its
             // patterns are loaded.
             EXPECT_TRUE(written.Save(true));
             auto song = std::make_unique<ASong>(file);
             EXPECT_TRUE(song->Load());
             song->LoadData();
             return song;
         }},
        {"copied from an entry",
         [&] {
             // As song mode's INSERT/COPY pastes an entry it holds.
             auto song = loaded(4);
             // 36 copies of the first four entries are inserted before the current entry, giving
             // 40 entries plus the end, the same count as the other cases.
             for (int i = 0; i < 36; ++i)
             {
                 const ASong::APatternEntry copied = *song->GetPatternByIndex(i % 4);
                 song->InsertPatternBeforeOffset(0, copied);
             }
             return song;
         }},
        {"in a copy of the song", [&] { return std::make_unique<ASong>(*loaded(40)); }},
    };
    for (const auto& c : cases)
    {
        const std::unique_ptr<ASong> song = c.make();
        // 40 entries plus the end entry.
        ASSERT_EQ(41, song->GetPatternCount()) << c.how;
        std::map<AHardwareFile, std::set<const APattern*>> held;
        for (int i = 0; i < 40; ++i)
        {
            const ASong::APatternEntry* entry = song->GetPatternByIndex(i);
            ASSERT_TRUE(entry->IsLoaded()) << c.how << ", entry " << i;
            held[entry->GetPatternFile()].insert(&entry->GetPattern());
        }
        EXPECT_EQ(3u, held.size()) << c.how;
        for (const auto& named : held)
            EXPECT_EQ(1u, named.second.size()) << c.how << ": " << named.first.GetRelativePath();
    }
}

// A long song takes heap by its distinct patterns, not by its entries: past one entry per
// pattern, each entry costs under a hundredth of what one pattern does.
TEST_F(SongLoadingTest, ALongSongTakesHeapByItsPatternsNotItsEntries)
{
    // The sanitizers keep their own heap, so mallinfo2's figures mean nothing in that build.
    if (TestSupport::kSanitizedBuild)
        GTEST_SKIP() << "The sanitizers keep the heap their own way.";
    const std::vector<std::string> names = {"Verse", "Chorus", "Bridge"};
    long patternBytes = 0;
    {
        // The heap is measured while the pattern is still alive; the pointer is destroyed only
        // when the enclosing block closes.
        const long before = HeapInUse();
        auto pattern = std::make_unique<APattern>();
        ASSERT_TRUE(pattern->Load(Pattern("Chorus")));
        patternBytes = HeapInUse() - before;
    }
    ASSERT_GT(patternBytes, 0);
    // The return value is computed before `song` is destroyed at the end of the lambda, so it
    // counts the loaded song's heap.
    auto songBytes = [&](int entries) {
        const long before = HeapInUse();
        ASong song(AHardwareFile("songs/Long.tnsn", User()));
        FillSong(song, entries, names);
        song.LoadData();
        return HeapInUse() - before;
    };
    const long shortSong = songBytes(3);
    const long longSong = songBytes(1000);
    // The 997 extra entries may each cost under a hundredth of a pattern; for example, with a
    // pattern of 50,000 bytes the bound is 997 × 50,000 / 100 = 498,500 bytes.
    EXPECT_LT(longSong - shortSong, 997 * patternBytes / 100)
        << "one pattern: " << patternBytes << " bytes, 3 entries: " << shortSong << ", 1000 entries: " << longSong;
}
}
