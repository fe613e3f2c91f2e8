// The engine lock under a busy session: the audio cycle only tries the lock. Patterns and a
// song play on an audio thread of their own while the firmware switches patterns, changes the
// tempo, steps and edits the song, loads song entries and plays pads, the port timer does the
// song's deferred work, and the window's thread and the MIDI thread press pads all along. The
// firmware's holders change the sequencer's state only: while one of them holds the lock the
// cycle plays its voices on, so no cycle goes out silent, however long a holder is kept from
// running (here each hold lasts a millisecond, as if the scheduler had preempted it); and the
// notes from the other threads reach the voices without a lock. A recorder on the lock notes
// each holder and the cycles that went silent while it held the lock. Cycles are counted,
// never time.

#include "EngineLockRecorder.h"
#include "PacedAudioThread.h"
#include "MidiTestSupport.h"
#include "RealtimeCounter.h"
#include "SongTestSupport.h"

#include "engine/core/engine/AGlobals.h"
#include "engine/core/engine/AudioEngine.h"
#include "engine/core/facade/Core.h"
#include "engine/sampler/Sampler.h"
#include "engine/core/realtime/ARtReleaseQueue.h"
#include "firmware/midi/AMidiSystem.h"
#include "firmware/midi/ATransport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

using namespace SongTest;

namespace
{
class LockHoldStressTest : public MidiTest::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        fKit = RampKit();
        fA = OneBar("A", {0, 96, 192, 288}, fKit);
        fB = OneBar("B", {0, 48, 192, 240}, fKit);
        fSong = std::make_unique<ASong>(AHardwareFile("songs/S.tnsn", ""));
        Fill(*fSong, {Entry(fA, 1), Entry(fB, 2), Entry(fA, 1)});
        fSong->LoadData();
        // The in-memory MIDI system of the tests locks and records; the program's clock does not.
        fOutput->Close();
        fInMemory = AMidiSystem::Install(nullptr);
        fTransport = std::make_unique<ATransport>();
        ATransport::SetCurrent(fTransport.get());
    }
    void TearDown() override
    {
        ATransport::SetCurrent(nullptr);
        fTransport.reset();
        AMidiSystem::Install(fInMemory);
        fSong.reset();
        fA = APattern();
        fB = APattern();
        fKit->ReleaseRef();
        Fixture::TearDown();
    }

    // One thing a busy musician does, in turn: a pattern switch, a tempo change, pads, the
    // song played, stepped and edited.
    void FirmwareAction(int round)
    {
        switch (round % 8)
        {
            case 0:
                fTransport->SetMedia(&fA);
                fTransport->Start(false);
                break;
            case 1:
                Core::SetBpm(round % 16 < 8 ? 128.0f : 140.0f);
                break;
            case 2:
                fTransport->SetMedia(&fB);
                fTransport->Start(false);
                break;
            case 3:
                for (int pad = 0; pad < 4; ++pad)
                    Core::PatternModeNoteOn(fKit->getInstrumentList(), 36, 0.9f, 0, 0, 0, nullptr);
                break;
            case 4:
                fSong->LoadData();
                fTransport->SetMedia(fSong.get());
                fTransport->Start(false);
                break;
            case 5:
                fSong->StepCurrentPattern(round % 16 < 8 ? 1 : -1);
                break;
            case 6:
                // An entry changed as song mode changes one while the song plays: the transport
                // lets the song go, the entry names the other pattern, and the song plays on.
                fTransport->SetMedia(nullptr);
                Core::ResetControlValues();
                fSong->GetPatternByIndex(1)->SetPattern(round % 16 < 8 ? &fA : &fB);
                fTransport->SetMedia(fSong.get());
                fTransport->Start(false);
                break;
            default:
                Core::SetBpm(120.0f);
                break;
        }
    }

    ADrumkit* fKit = nullptr;
    APattern fA;
    APattern fB;
    std::unique_ptr<ASong> fSong;
    std::unique_ptr<ATransport> fTransport;
    AMidiSystem* fInMemory = nullptr;
};
}

TEST_F(LockHoldStressTest, HoldersOfTheEngineLockSilenceNoCycle)
{
    fTransport->SetMedia(&fA);
    fTransport->Start(false);
    Drive(256);
    TestSupport::EngineLockRecorder recorder(Globals());
    // Each holder keeps the lock a millisecond, as one the scheduler preempted: a cycle or two.
    recorder.StallHolders(std::chrono::microseconds(1000));
    const uint32_t busyBefore = Globals()->m_nBusyCycles.load();
    const uint32_t heldBefore = Globals()->m_nHeldCycles.load();
    D2Urod::Sampler* sampler = D2Urod::AudioEngine::get_instance()->get_sampler();
    const unsigned refusedBefore = sampler->QueueRefusals();
    const unsigned droppedBefore = sampler->DroppedOperations();
    TestSupport::RealtimeCounter::Reset();
    TestSupport::PacedAudioThread audio([this](unsigned frames) { Drive(frames); });
    // The port timer hands the song's deferred work over every few cycles.
    std::atomic<bool> timerDone{false};
    std::thread timer([&] {
        for (int time = 0; !timerDone.load(); ++time)
        {
            fTimer.NotifyClients(time);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // The window's thread and the MIDI thread press and release pads all along, as fast as a
    // drummer never could.
    std::atomic<bool> padsDone{false};
    std::vector<std::thread> players;
    for (int player = 0; player < 2; ++player)
    {
        players.emplace_back([&, player] {
            for (int i = 0; !padsDone.load(); ++i)
            {
                Core::PatternModeNoteOn(fKit->getInstrumentList(), 36, i % 2 == 0 ? 0.8f : 0.0f, 0, player, 0, nullptr);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    const long start = audio.Cycles();
    for (int round = 0; round < 400; ++round)
    {
        FirmwareAction(round);
        audio.Await(8);
        D2Urod::ARtReleaseQueue::Drain();
    }
    padsDone = true;
    for (std::thread& player : players)
        player.join();
    fTransport->Stop(true);
    timerDone = true;
    timer.join();
    audio.Stop();
    const long cycles = audio.Cycles() - start;
    const long silent = static_cast<long>(Globals()->m_nBusyCycles.load() - busyBefore);
    const long playedOn = static_cast<long>(Globals()->m_nHeldCycles.load() - heldBefore);
    const TestSupport::RealtimeCounts counts = TestSupport::RealtimeCounter::Counts();

    EXPECT_GE(cycles, 3200);
    EXPECT_EQ(0, silent) << silent << " of " << cycles << " cycles went out silent; the holders:\n"
                         << recorder.Report();
    EXPECT_EQ(refusedBefore, sampler->QueueRefusals());
    EXPECT_EQ(droppedBefore, sampler->DroppedOperations());
    std::cout << "holders of the engine lock over " << cycles << " cycles (" << playedOn
              << " played on beside a holder):\n"
              << recorder.Report();
    EXPECT_EQ(0u, counts.allocations);
    EXPECT_EQ(0u, counts.frees);
    EXPECT_EQ(0u, counts.lockWaits);
}
