// The transport driven tick by tick as the engine's cycle drives it: the engine's own tick clock
// says what each tick is, and the transport hears BeatClockTick and BeatQueueing in the order
// the cycle calls them.

#include "MidiTestSupport.h"

#include "desktop/shell/keys/ABlinkable.h"
#include "firmware/leds/ALedManager.h"
#include "engine/core/engine/AudioEngine.h"
#include "engine/core/facade/Core.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/prefs/Preferences.h"
#include "base/messages/ABroadcaster.h"
#include "firmware/core/firmware/AFirmware.h"
#include "base/messages/AIntMessage.h"
#include "firmware/midi/ATransport.h"
#include "firmware/midi/ATransportMedia.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using MidiTest::Fixture;
using MidiTest::Queued;

// A media of whole 4/4 bars at 96 ticks per quarter that queues one grid step per call and
// records where it was asked to queue.
class FakeMedia : public ATransportMedia
{
public:
    struct Call
    {
        long position;
        long queueTick;
        bool operator==(const Call& other) const { return position == other.position && queueTick == other.queueTick; }
    };

    void QueueEvents(long position, long* length, long queueTick, bool offGrid) override
    {
        if (!offGrid && position % fInterval != 0)
        {
            *length = 0;
            return;
        }
        fCalls.push_back(Call{position, queueTick});
        *length = std::min(*length, fInterval);
    }
    void DequeueEvents() override {}
    long LengthInBars(bool) override { return fBars; }
    long LengthInTicks(bool) override { return fBars * 384; }
    long CurrentPatternLengthInTicks(bool) override { return fBars * 384; }
    long TicksPerBeat(long) override { return 96; }
    long CurrentTimeAsTicks() override { return fPosition; }
    void OnSeekToBeginning() override { ++fSeeks; }
    long PreRollInMeasures() override { return fPreRoll; }
    bool GetTerminateExportOnLoop() override { return fExporting; }
    void SetPatternHasLooped(bool looped) override
    {
        fHasLooped = looped;
        ++fLoops;
    }
    long GetQueueingInterval() override { return fInterval; }

    long fBars = 1;
    long fInterval = 24;
    long fPosition = 0;
    long fPreRoll = 0;
    bool fExporting = false;
    int fSeeks = 0;
    int fLoops = 0;
    std::vector<Call> fCalls;
};

std::ostream& operator<<(std::ostream& stream, const FakeMedia::Call& call)
{
    return stream << "{" << call.position << " @" << call.queueTick << "}";
}

class TestLamp : public ABlinkable
{
public:
    explicit TestLamp(const char* name) : ABlinkable(name) {}

protected:
    void Blink() override {}
};

class TransportTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        ALedManager::Install(&fLeds);
        for (const char* name : {"Play", "Record", "Stop", "Tempo", "SeekBack", "SeekForward", "SeekBeginning"})
            fLamps.push_back(std::make_unique<TestLamp>(name));
        fTransport = std::make_unique<ATransport>();
        fTransport->SetMedia(&fMedia);
    }
    void TearDown() override
    {
        fTransport.reset();
        fLamps.clear();
        ALedManager::Install(nullptr);
        Fixture::TearDown();
    }

    // One engine tick, as the process cycle makes it.
    void Tick()
    {
        const int tick = fTick++;
        const int beat = tick == 0 ? 1 : Engine()->HandleTick();
        if (beat >= 1 || beat >= 2)
            fTransport->BeatClockTick(beat);
        fTransport->BeatQueueing(tick);
    }
    void Ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            Tick();
    }
    std::string Where()
    {
        const ABeatClock::Time time = fBeatClock->CurrentTime();
        return std::to_string(time.bar) + "." + std::to_string(time.beat);
    }
    static std::vector<FakeMedia::Call> Grid(long fromPosition, long toPosition, long firstQueueTick)
    {
        std::vector<FakeMedia::Call> calls;
        for (long position = fromPosition; position < toPosition; position += 24)
            calls.push_back(FakeMedia::Call{position, firstQueueTick + position - fromPosition});
        return calls;
    }
    bool Lit(const char* name) { return fLeds.LedIsLit(name); }

    juce::ScopedJuceInitialiser_GUI fJuce;
    ALedManager fLeds;
    std::vector<std::unique_ptr<TestLamp>> fLamps;
    FakeMedia fMedia;
    std::unique_ptr<ATransport> fTransport;
    int fTick = 0;
};

TEST_F(TransportTest, PlaysTheMediaBeatByBeatAndLoopsAtItsEnd)
{
    fTransport->Start(false);
    EXPECT_TRUE(fTransport->Started());
    EXPECT_FALSE(Core::Stopped());
    EXPECT_TRUE(Lit("Play"));

    Ticks(384);
    EXPECT_EQ(Where(), "1.4");
    EXPECT_EQ(fMedia.fLoops, 0);
    Tick(); // the downbeat of bar 2 is the loop point of a one-bar media
    EXPECT_EQ(fMedia.fLoops, 1);
    EXPECT_TRUE(fMedia.MediaHasLooped());
    EXPECT_EQ(Where(), "1.1");
    Ticks(384 + 96); // to the second beat after the second loop
    EXPECT_EQ(fMedia.fLoops, 2);
    EXPECT_EQ(Where(), "1.2");

    // Every grid step queued once, each at the engine tick it belongs to, across both loops.
    std::vector<FakeMedia::Call> expected = Grid(0, 384, 0);
    for (const auto& call : Grid(0, 384, 384))
        expected.push_back(call);
    for (const auto& call : Grid(0, 97, 768))
        expected.push_back(call);
    EXPECT_EQ(fMedia.fCalls, expected);

    fTransport->Stop(true);
    EXPECT_FALSE(fTransport->Started());
    EXPECT_TRUE(Core::Stopped());
    EXPECT_FALSE(fMedia.MediaHasLooped());
    EXPECT_FALSE(Lit("Play"));
    EXPECT_TRUE(Lit("Stop"));
    // Stopped: the engine's ticks queue nothing.
    const size_t calls = fMedia.fCalls.size();
    Ticks(96);
    EXPECT_EQ(fMedia.fCalls.size(), calls);
}

TEST_F(TransportTest, RecordingCountsInAPrerollBeforeQueueing)
{
    fMedia.fPreRoll = 1;
    fTransport->Record(true);
    EXPECT_EQ(Where(), "-1.1");
    EXPECT_TRUE(fLamps[1]->IsBlinking());

    fTransport->Start(false);
    EXPECT_TRUE(fTransport->Started());
    EXPECT_EQ(fTransport->StartTick(), -384);
    EXPECT_TRUE(fLeds.LedIsLit("Record"));
    EXPECT_FALSE(fLamps[1]->IsBlinking());

    std::vector<std::string> beats;
    for (int tick = 0; tick < 384; ++tick)
    {
        Tick();
        EXPECT_LE(Core::GetMetronomeTick(), 0) << tick;
        EXPECT_EQ(fBeatClock->CurrentTimeAsTicks(), 0) << tick;
        if (tick % 96 == 0)
            beats.push_back(Where());
    }
    EXPECT_EQ(beats, (std::vector<std::string>{"-1.1", "-1.2", "-1.3", "-1.4"}));
    EXPECT_TRUE(fMedia.fCalls.empty());

    Ticks(96);
    EXPECT_EQ(Where(), "1.1");
    // Bar 1 is queued at the engine tick the count-in ended on.
    EXPECT_EQ(fMedia.fCalls, Grid(0, 96, 384));
}

TEST_F(TransportTest, StartEdgeCases)
{
    // Nothing to play: the engine clock runs, the transport stays stopped.
    fMedia.fBars = 0;
    fTransport->Start(false);
    EXPECT_FALSE(fTransport->Started());
    EXPECT_FALSE(Core::Stopped());
    EXPECT_FALSE(Lit("Play"));
    Core::Stop();

    // At or past the end: rewound first, played from 0.
    fMedia.fBars = 2;
    fMedia.fPosition = 768;
    const int seeks = fMedia.fSeeks;
    fTransport->Start(false);
    EXPECT_EQ(fMedia.fSeeks, seeks + 1);
    EXPECT_EQ(fTransport->StartTick(), 768); // the media keeps its own position here
    fTransport->Stop(false);

    // Following an external clock: from the queueing position, rounded up to the grid.
    fSettings.SetSlaveToExternalTempo(1);
    const struct
    {
        long queueTick;
        long start;
        long next;
    } cases[] = {{50, 50, 72}, {48, 48, 48}, {0, 0, 0}};
    for (const auto& c : cases)
    {
        fTransport->SeekToTickPosition(c.queueTick);
        fMedia.fCalls.clear();
        fTransport->Start(false);
        EXPECT_EQ(fTransport->StartTick(), c.start) << c.queueTick;
        // The next stretch goes to the rounded queue tick.
        fTransport->PlayBeatOfMedia(0);
        ASSERT_FALSE(fMedia.fCalls.empty());
        EXPECT_EQ(fMedia.fCalls.front().queueTick, c.next) << c.queueTick;
        fTransport->Stop(false);
    }
}

TEST_F(TransportTest, AnExportStopsAtTheEndInsteadOfLooping)
{
    fMedia.fExporting = true;
    fTransport->Start(false);
    Ticks(385);
    EXPECT_EQ(fMedia.fLoops, 0);
    EXPECT_TRUE(Core::Stopped());
    EXPECT_TRUE(fTransport->Started());

    // The beat broadcast of that beat ends the export.
    fEvents->Take();
    ABroadcaster::BroadcastMessage(kMsgBeat, AEnvelope(new AIntMessage(1)));
    EXPECT_FALSE(fTransport->Started());
    EXPECT_EQ(fEvents->Take(), (std::vector<MidiTest::Recorded>{Queued(ExportTerminated)}));
}

TEST_F(TransportTest, SeeksByBars)
{
    fMedia.fBars = 3;
    fTransport->SeekToTickPosition(400); // bar 2, beat 1
    EXPECT_EQ(Where(), "2.1");
    fTransport->PreviousBar();
    EXPECT_EQ(Where(), "1.1");
    fTransport->PreviousBar();
    EXPECT_EQ(Where(), "1.1");
    EXPECT_EQ(fTransport->NextBar(), 384);
    EXPECT_EQ(fTransport->NextBar(), 768);
    // From the last bar the transport stops and returns to the start.
    fTransport->Start(false);
    EXPECT_EQ(fTransport->NextBar(), 0);
    EXPECT_FALSE(fTransport->Started());
    EXPECT_EQ(Where(), "1.1");

    // Armed and stopped with two bars of pre-roll, the seek reaches into the count-in.
    fMedia.fPreRoll = 2;
    fTransport->Record(true);
    fTransport->SeekToTickPosition(0);
    fTransport->PreviousBar();
    EXPECT_EQ(Where(), "-1.1");
    fTransport->PreviousBar();
    EXPECT_EQ(Where(), "-2.1");
    fTransport->PreviousBar();
    EXPECT_EQ(Where(), "-2.1");
}

TEST_F(TransportTest, MetronomeFollowsTheMediaModeAndRecording)
{
    D2Urod::Preferences* preferences = D2Urod::Preferences::getInstance();
    const struct
    {
        ATransportMedia::MetronomeModeValue mode;
        bool recording;
        bool clicks;
    } cases[] = {
        {ATransportMedia::kMetronomeOff, false, false},          {ATransportMedia::kMetronomeOff, true, false},
        {ATransportMedia::kMetronomeRecordOnly, false, false},   {ATransportMedia::kMetronomeRecordOnly, true, true},
        {ATransportMedia::kMetronomeRecordAndPlay, false, true}, {ATransportMedia::kMetronomeRecordAndPlay, true, true},
    };
    EXPECT_EQ(fMedia.MetronomeMode(), ATransportMedia::kMetronomeRecordOnly);
    for (const auto& c : cases)
    {
        fTransport->Record(c.recording);
        fMedia.SetMetronomeMode(c.mode); // takes effect at once through the broadcast
        EXPECT_EQ(preferences->m_bUseMetronome.load(), c.clicks) << c.mode << " " << c.recording;
    }
    ABroadcaster::BroadcastMessage(kMsgClickVolume, AEnvelope(new AIntMessage(127)));
    EXPECT_FLOAT_EQ(preferences->m_fMetronomeVolume.load(), 1.0f);
    ABroadcaster::BroadcastMessage(kMsgClickVolume, AEnvelope(new AIntMessage(0)));
    EXPECT_FLOAT_EQ(preferences->m_fMetronomeVolume.load(), 0.0f);
}

TEST_F(TransportTest, PlayRateAndBeatIndicator)
{
    fTransport->SetPlayRate(0.0f);
    EXPECT_FLOAT_EQ(fMedia.PlayRate(), 1.0f);
    fTransport->SetPlayRate(0.5f);
    EXPECT_FLOAT_EQ(fMedia.PlayRate(), 0.5f);
    FakeMedia other;
    fTransport->SetMedia(&other);
    EXPECT_FLOAT_EQ(other.PlayRate(), 1.0f);

    // The beat indicator flashes its LED for half a beat on each beat broadcast.
    fTransport->Start(false);
    fSettings.SetBeatIndicator(1);
    ABroadcaster::BroadcastMessage(kMsgBeat, AEnvelope(new AIntMessage(2)));
    EXPECT_TRUE(Lit("Tempo"));
    fTransport->Stop(false);
    fTransport->SetMedia(&fMedia);
}

// Exchanging the media while the engine plays: the transport stops the engine and waits for it
// without holding the lock the audio thread's queueing takes, so neither waits for the other.
TEST_F(TransportTest, ExchangingTheMediaWhilePlayingDoesNotDeadlock)
{
    fTransport->Start(false);
    Drive(64); // the engine now plays
    std::atomic<bool> running{true};
    std::thread audio([&] {
        int tick = 0;
        D2Urod::AudioEngine* engine = D2Urod::AudioEngine::get_instance();
        while (running.load())
        {
            Drive(64);
            // As in the cycle: under the engine lock, taken by a single try.
            if (engine->try_lock("test cycle"))
            {
                fTransport->BeatQueueing(tick++ % 96);
                engine->unlock();
            }
        }
    });
    FakeMedia other;
    auto exchanged = std::async(std::launch::async, [&] { return fTransport->SetMedia(&other); });
    const bool done = exchanged.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    running = false;
    audio.join();
    ASSERT_TRUE(done);
    EXPECT_TRUE(exchanged.get());
    EXPECT_EQ(fTransport->GetMedia(), &other);
    EXPECT_TRUE(fTransport->Started());
    fTransport->Stop(false);
    fTransport->SetMedia(nullptr);
}

TEST_F(TransportTest, ADestroyedTransportIsNoLongerCurrent)
{
    ATransport::SetCurrent(fTransport.get());
    EXPECT_EQ(ATransport::Current(), fTransport.get());
    fTransport.reset();
    EXPECT_EQ(ATransport::Current(), nullptr);
}
}
