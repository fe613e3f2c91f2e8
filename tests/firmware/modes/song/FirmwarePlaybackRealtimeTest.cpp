// The audio thread's real-time rule for the firmware's own playback: a sixteen-track pattern
// on the factory kits and a song whose entries have long names play through the real transport
// and engine, with the MIDI output open, while the firmware thread edits (bar lengths, the
// signature, the tempo, mute and solo, swing, Mixx) and changes the song's entries, or gives an
// entry that shared its pattern a copy of its own and lets that copy go again, while the
// window's thread and the MIDI thread play pads all along through the note player. Counted on
// the audio thread: no allocation, free, lock wait or file-system call.

#include "MidiTestSupport.h"
#include "RealtimeCounter.h"
#include "SongTestSupport.h"
#include "TempHome.h"

#include "engine/core/engine/AudioEngine.h"
#include "engine/core/facade/Core.h"
#include "engine/core/realtime/ARtReleaseQueue.h"
#include "engine/sampler/Sampler.h"
#include "firmware/midi/ATimeSignature.h"
#include "firmware/midi/ATransport.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/model/notes/ANotePlayer.h"
#include "firmware/storage/AHardwareFileManager.h"
#include "platform/PlatformPaths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace SongTest;
using TestSupport::RealtimeCounter;
using TestSupport::RealtimeCounts;

namespace
{
class FirmwarePlaybackRealtimeTest : public MidiTest::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        Platform::SetProgramFolder(TANDOR_STAGE_PROGRAM_FOLDER);
        fManager = std::make_unique<AHardwareFileManager>();
        fManager->SetUserDataPath(fFolder.Path());
        const AFilesystem factory = fManager->GetApplicationDataFilesystem();
        for (const char* name : {"Acoustic Studio", "Electro Circuit", "Lo-Fi Dust", "World Percussion"})
        {
            ADrumkit* kit = ADrumkit::load(AHardwareFile(std::string("drumkits/") + name + ".tndk", factory),
                                           BroadcastMessageId(0), nullptr, nullptr, nullptr);
            ASSERT_NE(nullptr, kit) << name;
            fKits.push_back(kit);
        }
        fMidi.AddDevice("Out", false, true);
        ASSERT_EQ(0, fOutput->Open("Out"));
    }

    void TearDown() override
    {
        if (fTransport)
            fTransport->Stop(true);
        ATransport::SetCurrent(nullptr);
        fTransport.reset();
        fSong.reset();
        fPattern.reset();
        for (ADrumkit* kit : fKits)
            kit->ReleaseRef();
        fManager.reset();
        Platform::SetProgramFolder(std::string());
        Fixture::TearDown();
    }

    // Sixteen tracks of notes: the first eight on the factory kits, the rest external.
    std::unique_ptr<APattern> SixteenTracks(const std::string& name, int bars)
    {
        auto pattern = std::make_unique<APattern>();
        for (int t = 0; t < APattern::kNumTracks; ++t)
        {
            if (t < 8)
                pattern->AssignKitToTrack(fKits[t % fKits.size()], t);
            pattern->SetBarLength(t, 1 + t % bars, false);
            pattern->SetQuantization(t, t % 3 == 0 ? 4 : 0, false);
            ATrack& track = pattern->Track(t);
            for (int32_t tick = (t * 7) % 24; tick < 384 * (1 + t % bars); tick += 48)
            {
                ANoteEvent on(36 + (t + tick / 48) % 12, 0.8f, tick, -1, 0, ANoteEvent::kNoDuration);
                ANoteEvent off(36 + (t + tick / 48) % 12, 0.0f, tick + 20, -1, 0, ANoteEvent::kNoDuration);
                track.AddNoteEvent(on, false);
                track.AddNoteEvent(off, false);
                AControlEvent sweep(2, static_cast<float>(tick % 384) / 384.0f, tick + 5);
                track.AddControlEvent(sweep, false);
            }
        }
        pattern->SetName(AHardwareFile("patterns/Grooves/" + name + ".tnpt", ""), false);
        pattern->LengthInTicks(false);
        return pattern;
    }

    // The window's thread (panel pads on the current track) and the MIDI thread (notes on
    // their channels' tracks) strike and release notes through a note player, from
    // construction to destruction, as fast as a drummer never could.
    class LivePlayers
    {
    public:
        explicit LivePlayers(const std::vector<ADrumkit*>& kits)
        {
            for (int player = 0; player < 2; ++player)
            {
                fThreads.emplace_back([this, &kits, player] {
                    ANotePlayer notes;
                    for (int i = 0; !fDone.load(); ++i)
                    {
                        ANotePlayer::Target target;
                        target.instruments = kits[static_cast<size_t>(i + player) % kits.size()]->getInstrumentList();
                        target.track = player == 0 ? 0 : 1 + i % 7;
                        target.strip = &fStrip;
                        const unsigned long note = 36 + static_cast<unsigned long>(i % 12);
                        notes.NoteOn(note, 0.9f, target);
                        std::this_thread::sleep_for(std::chrono::microseconds(300));
                        notes.NoteOff(note, target);
                    }
                    notes.AllNotesOff();
                });
            }
        }
        ~LivePlayers()
        {
            fDone = true;
            for (std::thread& thread : fThreads)
                thread.join();
        }
        LivePlayers(const LivePlayers&) = delete;
        LivePlayers& operator=(const LivePlayers&) = delete;

    private:
        Core::MixxParameters fStrip;
        std::atomic<bool> fDone{false};
        std::vector<std::thread> fThreads;
    };

    // Plays `rounds` rounds of eight host blocks each, counting on the audio thread only;
    // between rounds the firmware thread does `edit(round)` and the port timer ticks, and
    // pads and MIDI notes come from their own threads all along.
    RealtimeCounts Play(int rounds, const std::function<void(int)>& edit)
    {
        const LivePlayers live(fKits);
        RealtimeCounter::Reset();
        for (int round = 0; round < rounds; ++round)
        {
            edit(round);
            {
                RealtimeCounter::AudioThreadMark audioThread;
                for (int block = 0; block < 8; ++block)
                    Drive(512);
            }
            for (int ms = 0; ms < 4; ++ms)
            {
                fMidi.SetTime(++fNow);
                fTimer.NotifyClients(fNow);
            }
            D2Urod::ARtReleaseQueue::Drain();
        }
        return RealtimeCounter::Counts();
    }

    void Start(ATransportMedia& media)
    {
        fTransport = std::make_unique<ATransport>();
        ATransport::SetCurrent(fTransport.get());
        fTransport->SetMedia(&media);
        fTransport->Start(false);
        Drive(512);
    }

    // Note-ons the MIDI output has sent since the last call.
    int SentNoteOns()
    {
        int notes = 0;
        for (const InMemoryMidiSystem::Sent& message : fMidi.SentMessages())
            notes += (message.message & 0xF0) == 0x90 ? 1 : 0;
        fMidi.ClearSent();
        return notes;
    }

    static void ExpectClean(const RealtimeCounts& counts)
    {
        EXPECT_EQ(0u, counts.allocations);
        EXPECT_EQ(0u, counts.frees);
        EXPECT_EQ(0u, counts.lockWaits);
        EXPECT_EQ(0u, counts.fileCalls);
        // Every live note reached the voices.
        EXPECT_EQ(0u, D2Urod::AudioEngine::get_instance()->get_sampler()->QueueRefusals());
    }

    TestSupport::TempFolder fFolder;
    std::unique_ptr<AHardwareFileManager> fManager;
    std::vector<ADrumkit*> fKits;
    std::unique_ptr<APattern> fPattern;
    std::unique_ptr<ASong> fSong;
    std::unique_ptr<ATransport> fTransport;
    int fNow = 0;
};
}

TEST_F(FirmwarePlaybackRealtimeTest, APatternEditedWhilePlaying)
{
    // The counter sees the file-system calls of a marked thread.
    RealtimeCounter::Reset();
    {
        RealtimeCounter::AudioThreadMark audioThread;
        EXPECT_TRUE(std::filesystem::exists(fFolder.Path()));
        EXPECT_FALSE(AHardwareFile("drumkits/Acoustic Studio.tndk", fManager->GetUserFilesystem()).Exists());
    }
    EXPECT_GE(RealtimeCounter::Counts().fileCalls, 2u);

    fPattern = SixteenTracks("Studio Backbeat Extended", 3);
    Start(*fPattern);
    // One edit of each kind a round, while the first rounds let every path run once.
    const std::vector<std::function<void(int)>> edits = {
        [this](int round) { fPattern->SetBarLength(round % APattern::kNumTracks, 1 + round % 4, false); },
        [this](int round) {
            const float bpm = round % 2 == 0 ? 132.0f : 108.0f;
            fPattern->SetTempo(bpm, false);
            Core::SetBpm(bpm);
        },
        [this](int round) {
            fPattern->MuteTrack(round % APattern::kNumTracks, round % 4 < 2);
            fPattern->SoloTrack((round + 3) % APattern::kNumTracks, round % 6 < 3);
        },
        [this](int round) { fPattern->SetSwing(round % 5 * 10, false); },
        [this](int round) {
            const int track = round % APattern::kNumTracks;
            fPattern->SetMixxLevel(track, 60 + round % 60, true);
            fPattern->SetMixxPan(track, round % 127, true);
            fPattern->SetMixxFilterMode(track, round % 8, true);
            fPattern->SetMixxFilterParamOneValue(track, round % 127, true);
        },
    };
    Play(12, [&](int round) { edits[round % edits.size()](round); });
    SentNoteOns();
    ExpectClean(Play(60, [&](int round) { edits[round % edits.size()](round); }));
    EXPECT_TRUE(fTransport->Started());
    // The external tracks played through the MIDI output meanwhile.
    EXPECT_GT(SentNoteOns(), 0);
}

// Kept apart: the signature is also the beat clock's, which the transport follows.
TEST_F(FirmwarePlaybackRealtimeTest, ASignatureEditedWhilePlaying)
{
    fPattern = SixteenTracks("Studio Backbeat Extended", 2);
    Start(*fPattern);
    const int signatures[] = {ATimeSignature::kThreeFour, ATimeSignature::kSixEight, ATimeSignature::kFourFour,
                              ATimeSignature::kSevenEight};
    auto edit = [&](int round) {
        if (round % 3 == 0)
            fPattern->SetTimeSignature(signatures[(round / 3) % 4], true);
    };
    Play(12, edit);
    SentNoteOns();
    ExpectClean(Play(48, edit));
    EXPECT_GT(SentNoteOns(), 0);
}

TEST_F(FirmwarePlaybackRealtimeTest, ASongWithLongEntryNamesChangingEntriesWhilePlaying)
{
    const std::unique_ptr<APattern> first = SixteenTracks("Studio Backbeat Extended", 2);
    const std::unique_ptr<APattern> second = SixteenTracks("Circuit Shuffle Variation", 1);
    fSong = std::make_unique<ASong>(AHardwareFile("songs/Demos/Factory Tour Extended.tnsn", ""));
    Fill(*fSong, {Entry(*first, 1), Entry(*second, 2), Entry(*first, 1)});
    fSong->LoadData();
    Start(*fSong);
    // Entry changes first, then the song plays to its end with pattern edits on the way.
    auto edit = [&](int round) {
        if (round < 40 && round % 10 == 5)
            fSong->SetPatternByIndex(round % 3);
        if (round < 40 && round % 10 == 8)
        {
            const std::lock_guard<std::recursive_mutex> lock(fSong->EntryLock());
            fSong->GetPatternByIndex(1)->SetRepeatCount(1 + round % 2);
        }
        if (round % 7 == 3)
        {
            const std::lock_guard<std::recursive_mutex> lock(fSong->EntryLock());
            APattern& playing = fSong->GetCurrentPattern()->GetPattern();
            playing.SetBarLength(round % APattern::kNumTracks, 1 + round % 2, false);
            playing.MuteTrack(round % APattern::kNumTracks, round % 2 == 0);
        }
    };
    Play(12, edit);
    SentNoteOns();
    ExpectClean(Play(220, edit));
    EXPECT_GT(SentNoteOns(), 0);
    // The song went through its entries and back to the first.
    EXPECT_TRUE(fSong->MediaHasLooped());
}

// Entries share one pattern while the firmware thread edits the current entry (its own copy is
// made under the entry lock) and then shares the pattern again, dropping that copy: the copies
// come and go on the firmware thread only.
TEST_F(FirmwarePlaybackRealtimeTest, ASongWhoseEntriesShareAPatternEditedWhilePlaying)
{
    const std::unique_ptr<APattern> first = SixteenTracks("Studio Backbeat Extended", 1);
    const std::unique_ptr<APattern> second = SixteenTracks("Circuit Shuffle Variation", 1);
    const ASong::APatternEntry shared = Entry(*first, 1);
    fSong = std::make_unique<ASong>(AHardwareFile("songs/Demos/Factory Tour Extended.tnsn", ""));
    Fill(*fSong, {shared, Entry(*second, 1), shared, shared});
    fSong->LoadData();
    Start(*fSong);
    int copies = 0;
    auto edit = [&](int round) {
        const std::lock_guard<std::recursive_mutex> lock(fSong->EntryLock());
        ASong::APatternEntry* current = fSong->GetCurrentPattern();
        if (round % 4 == 1 && current->IsLoaded())
        {
            copies += current->SharesPatternWith(shared) ? 1 : 0;
            current->EditPattern().SetTempo(round % 8 < 4 ? 118.0f : 122.0f, true);
        }
        if (round % 4 == 3)
        {
            for (int i : {0, 2, 3})
                *fSong->GetPatternByIndex(i) = shared;
        }
    };
    Play(12, edit);
    SentNoteOns();
    ExpectClean(Play(120, edit));
    EXPECT_GT(SentNoteOns(), 0);
    EXPECT_GT(copies, 0);
}
