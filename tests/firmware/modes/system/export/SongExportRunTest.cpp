// Export runs over a song of three one-bar patterns played 2, 1 and 2 times, rendered offline by
// the engine: the mixdown spans the whole song and holds every entry's hits at its place in the
// song; Tracks writes a file a track; another thread holding the song's or the engine's lock
// while the render runs moves no hit.

#include "ExportTestSupport.h"

#include "firmware/modes/model/song/ASong.h"
#include "firmware/modes/model/song/ASongExportTarget.h"
#include "firmware/midi/ATransport.h"

#include <atomic>

using ExportTest::Fixture;

namespace
{
    // 120 BPM, 96 ticks a quarter, 44100 Hz.
    constexpr double kFramesPerTick = 229.6875;
    constexpr long kBarFrames = 88200;
    constexpr long kSongBars = 5;

    // Where a hit at `tick` of the song's `bar` (from 0) starts, in frames.
    constexpr double At(int bar, int tick)
    {
        return static_cast<double>(bar * kBarFrames) + tick * kFramesPerTick;
    }

    // The song's hits: A's on beats 1 and 3 twice, B's on beat 2, C's on beat 4 twice.
    const std::vector<double> kDrums = {At(0, 0), At(0, 192), At(1, 0), At(1, 192), At(3, 288), At(4, 288)};
    const std::vector<double> kBass = {At(2, 96)};
    std::vector<double> MixHits()
    {
        std::vector<double> mix = kDrums;
        mix.insert(mix.begin() + 4, kBass.front());
        return mix;
    }

    // A thread that takes a lock again and again while it lives, holding it a little each
    // time, as the firmware's threads do with the song's entries and the engine while a song
    // plays.
    class Contender
    {
    public:
        Contender(std::function<void()> lock, std::function<void()> unlock)
            : fThread([this, lock, unlock] {
                  while (!fStop.load())
                  {
                      lock();
                      std::this_thread::sleep_for(std::chrono::microseconds(300));
                      unlock();
                      ++fHolds;
                      std::this_thread::sleep_for(std::chrono::microseconds(50));
                  }
              })
        {
        }
        ~Contender()
        {
            fStop = true;
            fThread.join();
        }
        int Holds() const { return fHolds.load(); }

    private:
        std::atomic<bool> fStop{false};
        std::atomic<int> fHolds{0};
        std::thread fThread;
    };

    // Song mode as export mode sees it: the exportable interface and the song target over a
    // song of its own, played on the firmware's transport.
    class StandInSongMode : public ModeTest::RecordingMode, public AExportableModeController, public ASongExportTarget
    {
    public:
        explicit StandInSongMode(const AHardwareFile& file)
            : ModeTest::RecordingMode(AModeController::Song, nullptr, "song"), ASongExportTarget([this] { return &fSong; }), fSong(file)
        {
        }

        bool WantsChildMode(MajorMode mode) override
        {
            return mode == Export || ModeTest::RecordingMode::WantsChildMode(mode);
        }
        bool ActivateExportChild(AModeController* child) override
        {
            child->Activate();
            return true;
        }

        template <class F>
        bool Any(F&& f)
        {
            return AnyPattern([&f](APattern& pattern) { return f(pattern); });
        }
        bool TrackHasEvents(int track) override
        {
            return Any([track](APattern& p) { return p.TrackHasEvents(track); });
        }
        void SaveSoloMuteState() override
        {
            Any([](APattern& p) {
                p.SaveSoloMuteState();
                return false;
            });
        }
        void RevertSoloMuteState() override
        {
            ++fReverts;
            Any([](APattern& p) {
                p.RevertSoloMuteState();
                return false;
            });
        }
        AHardwareFile GetObjectFile() override { return fSong.File(); }
        bool TrackIsDrumKit(int track) override
        {
            return Any([track](APattern& p) { return p.TrackIsDrumKit(track); });
        }
        bool NoteHasEvents(int track, int note) override
        {
            return Any([track, note](APattern& p) { return p.NoteHasEvents(track, note); });
        }
        void HandleSeekToBeginning() override
        {
            ATransport* transport = ATransport::Current();
            if (transport == nullptr)
                return;
            const bool running = transport->Started();
            if (running)
                transport->Stop(true);
            fSong.ResetCurrentPattern();
            transport->SeekToBeginning();
            Core::ResetControlValues();
            if (running)
                transport->Start(false);
        }

        ASong fSong;
        int fReverts = 0;
    };

    class SongExportRun : public Fixture
    {
    protected:
        void SetUp() override
        {
            Fixture::SetUp();
            // The song mode replaces the fixture's pattern mode.
            CloseModes();
            fParent = nullptr;
            fSongMode = new StandInSongMode(AHardwareFile("songs/Tune.tnsn", fManager->GetUserFilesystem()));
            ASong& song = fSongMode->fSong;
            song.AddEndPattern();
            song.GoToEndPattern();
            // A x2: a drum kit on track 0, pad 36 on beats 1 and 3. B x1: an instrument on
            // track 1, note 40 on beat 2. C x2: another drum kit on track 0, pad 36 on beat 4.
            const APattern a = OneBar("A", 0, MakeKit("Drums", true, {36}), {{36, 0}, {36, 192}});
            const APattern b = OneBar("B", 1, MakeKit("Bass", false, {40}), {{40, 96}});
            const APattern c = OneBar("C", 0, MakeKit("Beats", true, {36}), {{36, 288}});
            for (const auto& [pattern, repeats] : {std::pair{&a, 2}, std::pair{&b, 1}, std::pair{&c, 2}})
            {
                ASong::APatternEntry entry;
                entry.SetPattern(pattern);
                entry.SetRepeatCount(repeats);
                song.InsertPatternBeforeOffset(0, entry);
                song.StepCurrentPattern(1);
            }
            song.ResetCurrentPattern();
            fTransport->SetMedia(&song);
            fSongMode->Activate();
        }

        APattern OneBar(const std::string& name, int track, ADrumkit* kit, std::vector<std::pair<int, int>> hits)
        {
            APattern pattern;
            pattern.SetTempo(120.0f, false);
            pattern.SetLive(true);
            pattern.AssignKitToTrack(kit, track);
            for (int t = 0; t < 2; ++t)
            {
                pattern.SetBarLength(t, 1, false);
                pattern.SetQuantization(t, 0, false);
            }
            for (const auto& [note, tick] : hits)
            {
                ANoteEvent on(static_cast<uint32_t>(note), 1.0f, tick, -1, 0, ANoteEvent::kNoDuration);
                ANoteEvent off(static_cast<uint32_t>(note), 0.0f, tick + 12, -1, 0, ANoteEvent::kNoDuration);
                pattern.Track(track).AddNoteEvent(on, false);
                pattern.Track(track).AddNoteEvent(off, false);
            }
            pattern.SetName(AHardwareFile("patterns/" + name + ".tnpt", fManager->GetUserFilesystem()), false);
            return pattern;
        }

        // Exports the mixdown and the tracks under names ending in `suffix`: every hit at its
        // place in the song, in each file.
        void ExpectEveryEntryInTurn(const std::string& suffix)
        {
            const std::vector<double>& drums = kDrums;
            const std::vector<double>& bass = kBass;
            const std::vector<double> mix = MixHits();
            const std::string whole = "Whole" + suffix;
            const std::string parts = "Parts" + suffix;
            const struct
            {
                AExportModeController::ExportMode mode;
                std::string name;
                std::vector<std::pair<std::string, std::vector<double>>> files;
            } runs[] = {
                {AExportModeController::kExportModeMixdown, whole, {{whole + ".wav", mix}}},
                {AExportModeController::kExportModeTracks, parts, {{parts + "Track1.wav", drums}, {parts + "Track2.wav", bass}}},
            };
            for (const auto& run : runs)
            {
                SCOPED_TRACE(run.name);
                AExportModeController* mode = Start(run.mode);
                ASSERT_NE(nullptr, mode);
                ASSERT_TRUE(RunToPrompt());
                ASSERT_TRUE(Answer(run.name));
                Send(Exit);
                for (const auto& [file, expected] : run.files)
                {
                    SCOPED_TRACE(file);
                    const WaveFiles::Wave wave = Read(file);
                    ASSERT_TRUE(wave.opened);
                    EXPECT_EQ(kSongBars * kBarFrames, wave.frames);
                    const std::vector<long> onsets = WaveFiles::Onsets(wave);
                    ASSERT_EQ(expected.size(), onsets.size());
                    for (size_t i = 0; i < onsets.size(); ++i)
                        EXPECT_NEAR(expected[i], static_cast<double>(onsets[i]), 512.0) << "onset " << i;
                }
            }
        }

        StandInSongMode* fSongMode = nullptr;
    };
}

// The mixdown of a song, and each track on its own: the files are named after the song and span
// the whole song.
TEST_F(SongExportRun, MixdownAndTracksSpanTheWholeSong)
{
    Settings().SetExportBitDepth(24);
    AExportModeController* mode = Start(AExportModeController::kExportModeMixdown);
    ASSERT_NE(nullptr, mode);
    EXPECT_TRUE(mode->Exporting());
    EXPECT_EQ("samples/EXPORT.Tune.wav", mode->ExportFile().GetRelativePath());
    ASSERT_TRUE(RunToPrompt());
    EXPECT_EQ("Tune", Top<ACategorizedSaveScreen>()->Name());
    ASSERT_TRUE(Answer("Whole"));
    EXPECT_TRUE(mode->LastExportValid());
    EXPECT_GE(fSongMode->fReverts, 1);
    Send(Exit);

    mode = Start(AExportModeController::kExportModeTracks);
    ASSERT_NE(nullptr, mode);
    EXPECT_EQ(2, mode->NumberOfExports());
    ASSERT_TRUE(RunToPrompt());
    ASSERT_TRUE(Answer("Parts"));

    for (const char* file : {"Whole.wav", "PartsTrack1.wav", "PartsTrack2.wav"})
    {
        SCOPED_TRACE(file);
        const WaveFiles::Wave wave = Read(file);
        ASSERT_TRUE(wave.opened);
        EXPECT_EQ(kSongBars * kBarFrames, wave.frames);
    }
    // The first pattern's hits open the mix and the drum track.
    for (const char* file : {"Whole.wav", "PartsTrack1.wav"})
    {
        SCOPED_TRACE(file);
        const std::vector<long> onsets = WaveFiles::Onsets(Read(file));
        ASSERT_GE(onsets.size(), 2u);
        EXPECT_NEAR(0.0, static_cast<double>(onsets[0]), 512.0);
        EXPECT_NEAR(192 * kFramesPerTick, static_cast<double>(onsets[1]), 512.0);
    }
}

// Every entry plays its passes in turn, in the mixdown and in each track's file: A twice, B
// once, C twice, each hit at its place in the song.
TEST_F(SongExportRun, EveryEntryPlaysInTurn)
{
    ExpectEveryEntryInTurn("");
}

// The same song of entries that share their patterns (A once and a copy of it once, B, C once
// and a copy of it once): the solos a track's file sets reach every entry of a pattern, and
// each entry still plays at its place.
TEST_F(SongExportRun, EntriesSharingAPatternPlayInTurn)
{
    ASong& song = fSongMode->fSong;
    for (int index : {0, 3})
    {
        song.SetPatternByIndex(index);
        ASong::APatternEntry copy = *song.GetCurrentPattern();
        copy.SetRepeatCount(1);
        *song.GetCurrentPattern() = copy;
        song.InsertPatternBeforeOffset(1, copy);
    }
    song.ResetCurrentPattern();
    ASSERT_EQ(6, song.GetPatternCount());
    EXPECT_TRUE(song.GetPatternByIndex(0)->SharesPatternWith(*song.GetPatternByIndex(1)));
    EXPECT_TRUE(song.GetPatternByIndex(3)->SharesPatternWith(*song.GetPatternByIndex(4)));
    ExpectEveryEntryInTurn("Shared");
}

// The render runs ahead of real time while the firmware's threads take the song's entry lock
// (song mode's rows refreshed on each beat) or the engine lock (the control values reset after
// a pass): a cycle that finds either busy is rendered later, never skipped or left silent, so
// every hit stays on its frame and the run still ends.
TEST_F(SongExportRun, ABusyLockMovesNoHit)
{
    ASong& song = fSongMode->fSong;
    const struct
    {
        const char* lock;
        const char* name;
        std::function<void()> take;
        std::function<void()> give;
    } cases[] = {
        {"the song's entries", "BusySong", [&song] { song.EntryLock().lock(); }, [&song] { song.EntryLock().unlock(); }},
        {"the engine", "BusyEngine", [] { Core::Lock("test contender"); }, [] { Core::Unlock(); }},
    };
    const std::vector<double> expected = MixHits();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.lock);
        const std::string name = c.name;
        AExportModeController* mode = nullptr;
        {
            const Contender contender(c.take, c.give);
            mode = Start(AExportModeController::kExportModeMixdown);
            ASSERT_NE(nullptr, mode);
            ASSERT_TRUE(RunToPrompt());
            EXPECT_GT(contender.Holds(), 0);
        }
        ASSERT_TRUE(Answer(name));
        Send(Exit);
        const WaveFiles::Wave wave = Read(name + ".wav");
        ASSERT_TRUE(wave.opened);
        EXPECT_EQ(kSongBars * kBarFrames, wave.frames);
        const std::vector<long> onsets = WaveFiles::Onsets(wave);
        EXPECT_EQ(expected.size(), onsets.size());
        for (size_t i = 0; i < std::min(onsets.size(), expected.size()); ++i)
            EXPECT_NEAR(expected[i], static_cast<double>(onsets[i]), 512.0) << "onset " << i;
    }
}
