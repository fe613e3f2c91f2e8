// Recording in pattern mode, offline: the engine renders on the test thread as a host would,
// the beat broadcast is sent by hand, and the tracks are read back.

#include "PatternModeTestSupport.h"

using namespace PatternModeTest;

namespace
{
    constexpr int kTrack = 0;
    // Pad 2 plays note 2, which the one-bar pattern does not use.
    constexpr int kPad = 2;
    constexpr uint32_t kNote = 2;

    std::vector<ATrack::ANoteEntry> NotesOf(const APattern& pattern, uint32_t note)
    {
        ATrack::NoteEntries entries;
        pattern.CopyEventsOnTrack(kTrack, std::inserter(entries, entries.end()));
        std::vector<ATrack::ANoteEntry> found;
        for (const ATrack::ANoteEntry& entry : entries)
            if (entry.fOn.fNote == note)
                found.push_back(entry);
        return found;
    }

    class PatternRecording : public PatternModeFixture
    {
    protected:
        // Pattern mode on the one-bar pattern (one bar of pre-roll, overdub), editing, armed.
        APatternModeController* Armed()
        {
            GiveEngineASong();
            APatternModeController* mode = StartOnOneBar();
            if (mode == nullptr)
                return nullptr;
            Post(Edit);
            Post(RecordOn);
            EXPECT_TRUE(mode->Transport().Recording());
            return mode;
        }

        // Renders until the sequencer has reached `tick` (negative in the pre-roll).
        static void PlayUntil(APatternModeController& mode, long tick)
        {
            for (int guard = 0; guard < 100000 && mode.Transport().SequencerTick() < tick; ++guard)
                Render(64);
        }

        void Stop() { WhileHostRenders([this] { Post(::Stop); }); }
    };
}

TEST_F(PatternRecording, APadHeldAcrossABeatIsOneQuantizedNoteOnceTheNextBeatCommits)
{
    struct Case
    {
        const char* what;
        int quantization;
        long strike;
        long release;
        int32_t on;  // the stored tick; -1: the raw position
        int32_t off;
    };
    const Case cases[] = {
        {"1/16, late for beat 2", 4, 100, 200, 96, 192},
        {"1/16, early for the next sixteenth", 4, 116, 210, 120, 216},
        {"1/4", 1, 130, 250, 96, 288},
        {"off", 0, 100, 200, -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        APatternModeController* mode = Armed();
        ASSERT_NE(nullptr, mode);
        APattern* pattern = mode->Pattern();
        pattern->SetQuantization(kTrack, c.quantization, false);
        Post(Play);
        ASSERT_TRUE(mode->Transport().Started());

        PlayUntil(*mode, c.strike);
        const long struck = mode->Transport().Position();
        Pad(kPad, 100);
        PlayUntil(*mode, c.release);
        const long released = mode->Transport().Position();
        Pad(kPad, 0);
        // Played, but waiting in the cache until the beat.
        EXPECT_TRUE(NotesOf(*pattern, kNote).empty());
        EXPECT_EQ(2u, mode->NoteRecordCacheSize());

        BeatBroadcast();
        const std::vector<ATrack::ANoteEntry> notes = NotesOf(*pattern, kNote);
        ASSERT_EQ(1u, notes.size());
        EXPECT_EQ(c.on >= 0 ? c.on : struck, notes[0].fOn.PlayTick());
        EXPECT_EQ(c.off >= 0 ? c.off : released, notes[0].fQuantizedOffTick);
        EXPECT_NEAR(100.0f / 127.0f, notes[0].fOn.fVelocity, 1e-6);
        // The kit's pads are not gated: the note keeps no length of its own.
        EXPECT_EQ(ANoteEvent::kNoDuration, notes[0].fOn.fDuration);
        // A second beat commits nothing more.
        BeatBroadcast();
        EXPECT_EQ(1u, NotesOf(*pattern, kNote).size());

        Stop();
        pattern->Dirty(false);
        CloseEverything();
    }
}

TEST_F(PatternRecording, ANoteStruckInThePreRollStartsAtTickZeroIfItLastsIntoThePattern)
{
    struct Case
    {
        const char* what;
        long release;
        size_t notes;
    };
    const Case cases[] = {{"released after the start", 40, 1}, {"released within the pre-roll", -120, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        APatternModeController* mode = Armed();
        ASSERT_NE(nullptr, mode);
        APattern* pattern = mode->Pattern();
        Post(Play);
        PlayUntil(*mode, -200);
        ASSERT_TRUE(fBeatClock->InPreroll());
        Pad(kPad, 100);
        PlayUntil(*mode, c.release);
        Pad(kPad, 0);
        BeatBroadcast();
        const std::vector<ATrack::ANoteEntry> notes = NotesOf(*pattern, kNote);
        ASSERT_EQ(c.notes, notes.size());
        if (!notes.empty())
        {
            EXPECT_EQ(0, notes[0].fOn.PlayTick());
        }

        Stop();
        pattern->Dirty(false);
        CloseEverything();
    }
}

TEST_F(PatternRecording, EachOverdubPassIsOneUndoStepAndUndoAgainBringsItBack)
{
    APatternModeController* mode = Armed();
    ASSERT_NE(nullptr, mode);
    APattern* pattern = mode->Pattern();
    ASSERT_EQ(1, pattern->DubMode());
    const size_t before = NotesOf(*pattern, 0).size();

    // First pass: note 2. STOP commits it and ends the pass.
    Post(Play);
    PlayUntil(*mode, 100);
    Pad(kPad, 100);
    PlayUntil(*mode, 150);
    Pad(kPad, 0);
    Stop();
    ASSERT_EQ(1u, NotesOf(*pattern, kNote).size());
    EXPECT_EQ(0u, mode->NoteRecordCacheSize());

    // Second pass, from where the first stopped: note 3.
    Post(Play);
    PlayUntil(*mode, mode->Transport().SequencerTick() + 30);
    Pad(kPad + 1, 100);
    PlayUntil(*mode, mode->Transport().SequencerTick() + 30);
    Pad(kPad + 1, 0);
    Stop();
    ASSERT_EQ(1u, NotesOf(*pattern, kNote + 1).size());

    struct Step
    {
        const char* what;
        bool undone;
        size_t first;
        size_t second;
    };
    // UNDO takes back the second pass only; UNDO again swaps it back in.
    const Step steps[] = {{"undo", true, 1, 0}, {"undo again", true, 1, 1}, {"and again", true, 1, 0}};
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(s.undone, mode->HandleUndo());
        EXPECT_EQ(s.first, NotesOf(*pattern, kNote).size());
        EXPECT_EQ(s.second, NotesOf(*pattern, kNote + 1).size());
        EXPECT_EQ(before, NotesOf(*pattern, 0).size());
    }
    pattern->Dirty(false);
}

TEST_F(PatternRecording, UndoWhileRecordingCommitsFirstThenRestoresTheStateBeforeThePass)
{
    APatternModeController* mode = Armed();
    ASSERT_NE(nullptr, mode);
    APattern* pattern = mode->Pattern();
    Post(Play);
    PlayUntil(*mode, 100);
    Pad(kPad, 100);
    PlayUntil(*mode, 150);
    Pad(kPad, 0);
    // Not committed yet: UNDO commits the pass, then takes it back.
    ASSERT_TRUE(NotesOf(*pattern, kNote).empty());
    Post(Undo);
    EXPECT_TRUE(NotesOf(*pattern, kNote).empty());
    EXPECT_EQ(0u, mode->NoteRecordCacheSize());
    Post(Undo);
    EXPECT_EQ(1u, NotesOf(*pattern, kNote).size());

    // Notes played afterwards are a pass of their own.
    PlayUntil(*mode, 250);
    Pad(kPad + 1, 100);
    PlayUntil(*mode, 300);
    Pad(kPad + 1, 0);
    BeatBroadcast();
    ASSERT_EQ(1u, NotesOf(*pattern, kNote + 1).size());
    Post(Undo);
    EXPECT_TRUE(NotesOf(*pattern, kNote + 1).empty());
    EXPECT_EQ(1u, NotesOf(*pattern, kNote).size());
    Stop();
    pattern->Dirty(false);
}
