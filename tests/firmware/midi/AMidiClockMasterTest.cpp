// MIDI clock out and the transport messages, byte for byte, with their time stamps.

#include "MidiTestSupport.h"

#include "engine/core/facade/Core.h"
#include "engine/drivers/APluginDriver.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/midi/AMidiClockMaster.h"
#include "firmware/midi/Midi.h"
#include "firmware/midi/AMidiOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using M = InMemoryMidiSystem;

// The clock loop on simulated time: each wait ends at its target plus the lateness the test
// gives, and the MIDI clock follows. Ends itself after `clocks` clocks.
class SimulatedClockMaster : public AMidiClockMaster
{
public:
    SimulatedClockMaster(InMemoryMidiSystem& midi, int clocks, std::vector<double> lateness = {})
        : fMidi(midi), fClocks(clocks), fLateness(std::move(lateness))
    {
        fMidi.SetTime(static_cast<PmTimestamp>(fNow));
    }
    // Called after each wait, before the next clock.
    std::function<void(int)> fAfterWait;

protected:
    double MillisecondCounter() override { return fNow; }
    double WaitUntil(double target) override
    {
        const double late = fCount < static_cast<int>(fLateness.size()) ? fLateness[fCount] : 0.0;
        fNow = std::max(fNow, target) + late;
        fMidi.SetTime(static_cast<PmTimestamp>(fNow));
        if (++fCount >= fClocks)
            signalThreadShouldExit();
        if (fAfterWait)
            fAfterWait(fCount);
        return fNow;
    }

private:
    InMemoryMidiSystem& fMidi;
    int fClocks;
    std::vector<double> fLateness;
    double fNow = 1000.0;
    int fCount = 0;
};

class MidiClockTest : public MidiTest::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        fSynth = fMidi.AddDevice("Synth", false, true);
        ASSERT_EQ(fOutput->Open("Synth"), 0);
        fSettings.SetMidiClockOut(ASystemSettings::kClockOutMidiClock);
    }
    std::vector<PmTimestamp> Stamps()
    {
        std::vector<PmTimestamp> stamps;
        for (const auto& sent : fMidi.SentMessages())
        {
            EXPECT_EQ(sent.message, 0xF8u);
            stamps.push_back(sent.timestamp);
        }
        return stamps;
    }

    int fSynth = 0;
};

TEST_F(MidiClockTest, ClocksAreStampedTwentyFourToTheQuarterAtSeveralTempi)
{
    const struct
    {
        float bpm;
        int ppq;
        int beatNote;
        double interval;
    } cases[] = {
        {120.0f, 24, 2, 20.8333}, {120.0f, 96, 2, 20.8333}, {60.0f, 24, 2, 41.6667}, {140.0f, 24, 2, 17.8571},
        {200.0f, 48, 2, 12.5},    {120.0f, 100, 2, 20.0},
        // Eighth-note and half-note beats: still 24 clocks to the quarter note the tempo counts.
        {120.0f, 96, 3, 20.8333}, {97.3f, 96, 1, 25.6938},
    };
    for (const auto& c : cases)
    {
        ABeatClock::SetPpq(c.ppq);
        ABeatClock::SetBeatNote(c.beatNote);
        Core::SetBpm(c.bpm);
        fMidi.ClearSent();
        SimulatedClockMaster master(fMidi, 97);
        EXPECT_NEAR(master.CalculateClockFrequency(), c.interval, 1e-3) << c.bpm << " " << c.ppq;
        master.run();
        const std::vector<PmTimestamp> stamps = Stamps();
        ASSERT_EQ(stamps.size(), 97u);
        // Each clock is stamped one step ahead, in whole milliseconds; the steps average out.
        EXPECT_EQ(stamps.front(), 1000 + static_cast<int>(c.interval));
        for (size_t i = 1; i < stamps.size(); ++i)
        {
            const int step = stamps[i] - stamps[i - 1];
            EXPECT_TRUE(step == static_cast<int>(c.interval) || step == static_cast<int>(c.interval) + 1)
                << c.bpm << " " << c.ppq << " clock " << i << " step " << step;
        }
        EXPECT_NEAR((stamps.back() - stamps.front()) / 96.0, c.interval, 0.02) << c.bpm << " " << c.ppq;
    }
}

TEST_F(MidiClockTest, LateWakeUpsShortenTheNextStep)
{
    std::vector<double> lateness(48, 0.0);
    lateness[5] = 3.0;
    lateness[20] = 30.0; // longer than a whole clock
    SimulatedClockMaster master(fMidi, 48, lateness);
    master.run();
    const std::vector<PmTimestamp> stamps = Stamps();
    ASSERT_EQ(stamps.size(), 48u);
    // Every clock stays at its due time: lateness does not pile up.
    for (size_t i = 0; i < stamps.size(); ++i)
        EXPECT_NEAR(stamps[i], 1000.0 + (i + 1) * 20.8333, 2.5) << "clock " << i;
}

TEST_F(MidiClockTest, ATempoChangeTakesEffectFromTheNextClock)
{
    SimulatedClockMaster master(fMidi, 20);
    master.fAfterWait = [](int count) {
        if (count == 10)
            Core::SetBpm(60.0f);
    };
    master.run();
    const std::vector<PmTimestamp> stamps = Stamps();
    ASSERT_EQ(stamps.size(), 20u);
    // Ten clocks went out at 120 bpm; the eleventh is the first at 60.
    EXPECT_LE(stamps[9] - stamps[8], 21);
    EXPECT_GE(stamps[10] - stamps[9], 41);
    EXPECT_GE(stamps[11] - stamps[10], 41);
}

// The real clock thread, with stamps from a real millisecond clock: checked with a generous
// tolerance only.
TEST_F(MidiClockTest, TheClockThreadRunsWhileEnabled)
{
    InMemoryMidiSystem realTime(true);
    const int synth = realTime.AddDevice("Synth", false, true);
    AMidiOutput output;
    ASSERT_EQ(output.Open("Synth"), 0);
    AMidiOutput::Install(&output);
    {
        AMidiClockMaster master;
        master.Enable(true);
        master.Enable(true);
        EXPECT_TRUE(master.isThreadRunning());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (realTime.SentTo(synth).size() < 30 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        master.Enable(false);
        EXPECT_FALSE(master.isThreadRunning());
    }
    AMidiOutput::Install(fOutput.get());
    const auto sent = realTime.SentMessages();
    ASSERT_GE(sent.size(), 30u);
    for (size_t i = 1; i < sent.size(); ++i)
    {
        EXPECT_EQ(sent[i].message, 0xF8u);
        EXPECT_GE(sent[i].timestamp, sent[i - 1].timestamp - 1);
    }
    const double mean = (sent.back().timestamp - sent.front().timestamp) / static_cast<double>(sent.size() - 1);
    EXPECT_NEAR(mean, 20.83, 3.0);
}

// On an output heard later than it is rendered, the clock and the transport messages leave the
// output's latency later, with the sound they go with; without a latency as they always did.
TEST_F(MidiClockTest, TheClockAndTransportMessagesLeaveWhenTheSoundIsHeard)
{
    const struct
    {
        const char* name;
        double latency;
        int ms;
    } cases[] = {{"no latency", 0.0, 0},
                 {"one buffer of 1024 frames", 1024.0 / 44100.0, 23},
                 {"a stream's 37.1 ms", 0.0371, 37}};
    auto* host = static_cast<D2Urod::APluginDriver*>(Output());
    // The clocks' stamps without a latency (the first case).
    std::vector<PmTimestamp> unmoved;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        host->SetOutputLatency(c.latency);
        // A cycle on the driver gives the engine its latency.
        Drive(512);
        EXPECT_NEAR(c.latency * 1000.0, Core::OutputLatencyMs(), 1e-9);
        fMidi.ClearSent();
        SimulatedClockMaster master(fMidi, 5);
        master.run();
        std::vector<PmTimestamp> clocks = Stamps();
        ASSERT_EQ(5u, clocks.size());
        if (unmoved.empty())
            unmoved = clocks;
        for (PmTimestamp& stamp : clocks)
            stamp -= c.ms;
        EXPECT_EQ(unmoved, clocks);

        fMidi.ClearSent();
        fMidi.SetTime(777);
        Midi::Realtime::SendStart();
        Midi::Realtime::SendClock(800);
        Midi::Realtime::SendStop();
        Midi::SystemCommon::SendSongPositionPointer(384);
        std::vector<PmTimestamp> stamps;
        for (const auto& sent : fMidi.SentMessages())
            stamps.push_back(sent.timestamp);
        // 0 is now.
        const PmTimestamp now = c.ms == 0 ? 0 : 777 + c.ms;
        EXPECT_EQ((std::vector<PmTimestamp>{now, 800 + c.ms, now, now}), stamps);
    }
    host->SetOutputLatency(0.0);
}

TEST_F(MidiClockTest, TransportMessagesAndSongPosition)
{
    fMidi.SetTime(777);
    Midi::Realtime::SendStart();
    Midi::Realtime::SendStop();
    Midi::SystemCommon::SendSongPositionPointer(384); // one bar at 96: 16 sixteenths
    Midi::SystemCommon::SendSongPositionPointer(-5);
    Midi::SystemCommon::SendSongPositionPointer(95);        // rounds down to a whole quarter
    Midi::SystemCommon::SendSongPositionPointer(96 * 4096); // 16384 sixteenths: above 14 bits
    Midi::SystemCommon::SendSongPositionPointer(96 * 1000); // 4000 = 31 * 128 + 32
    EXPECT_EQ(fMidi.SentTo(fSynth), (std::vector<uint32_t>{0xFA, 0xFC, M::Message(0xF2, 16, 0), M::Message(0xF2, 0, 0),
                                                           M::Message(0xF2, 0, 0), M::Message(0xF2, 0, 0),
                                                           M::Message(0xF2, 32, 31)}));
    for (const auto& sent : fMidi.SentMessages())
        EXPECT_EQ(sent.timestamp, 0);

    // Continue: the position now, 0xFB one port-timer tick later.
    fMidi.ClearSent();
    Midi::Realtime::SendContinue(150);
    EXPECT_EQ(fMidi.SentTo(fSynth), (std::vector<uint32_t>{M::Message(0xF2, 4, 0)}));
    fTimer.NotifyClients(1);
    EXPECT_EQ(fMidi.SentTo(fSynth), (std::vector<uint32_t>{M::Message(0xF2, 4, 0), 0xFB}));
    fTimer.NotifyClients(2);
    EXPECT_EQ(fMidi.SentTo(fSynth).size(), 2u);

    // "MTC" sends the transport messages; "No" sends nothing.
    fSettings.SetMidiClockOut(ASystemSettings::kClockOutMtc);
    fMidi.ClearSent();
    Midi::Realtime::SendStart();
    EXPECT_EQ(fMidi.SentTo(fSynth), (std::vector<uint32_t>{0xFA}));
    fSettings.SetMidiClockOut(ASystemSettings::kClockOutNone);
    fMidi.ClearSent();
    Midi::Realtime::SendStart();
    Midi::Realtime::SendClock(5);
    Midi::Realtime::SendContinue(0);
    fTimer.NotifyClients(3);
    EXPECT_TRUE(fMidi.SentMessages().empty());

    EXPECT_EQ(Midi::FourteenBitValue(0x00, 0x40), 8192);
    EXPECT_EQ(Midi::FourteenBitValue(0x7F, 0x7F), 16383);
    EXPECT_EQ(Midi::FourteenBitValue(0x80, 0x00), 128); // not masked to seven bits
}
}
