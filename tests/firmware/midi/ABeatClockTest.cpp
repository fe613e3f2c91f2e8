// The beat clock, time signatures and the engine-tick bridge to kMsgBeat.

#include "MidiTestSupport.h"

#include "MessageCounter.h"
#include "RealtimeCounter.h"
#include "engine/core/facade/Core.h"
#include "base/messages/ABroadcaster.h"
#include "base/errors/AImplementationException.h"
#include "base/messages/AIntMessage.h"
#include "base/messages/AStringMessage.h"
#include "firmware/midi/ABeatClock.h"
#include "firmware/midi/ATimeSignature.h"

#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace
{
using MidiTest::Fixture;

// Gives each test the fixture's beat clock and a short "bar.beat" reading of where it stands.
class BeatClockTest : public Fixture
{
protected:
    ABeatClock& Clock() { return *fBeatClock; }
    // Drops the tick of CurrentTime, so a clock set to 800 ticks in 4/4 at 96 reads "3.1", and a
    // preroll bar keeps its minus sign, as in "-2.1".
    std::string Where()
    {
        const ABeatClock::Time time = Clock().CurrentTime();
        return std::to_string(time.bar) + "." + std::to_string(time.beat);
    }
};

// A bar is the beat count times the ticks of one beat note at 96 per quarter: a half note (1) is
// 192, a quarter (2) is 96 and an eighth (3) is 48, so 2/2 gives 2 × 192 = 384 and 6/8 gives 6 ×
// 48 = 288.
TEST(TimeSignatureTest, TableGivesBeatsAndBeatNotes)
{
    const struct
    {
        ATimeSignature::TimeSignatureId id;
        const char* name;
        int beats;
        int note;
        long ticksPerBar; // at 96 per quarter
    } cases[] = {
        {ATimeSignature::kTwoTwo, "2/2", 2, 1, 384},      {ATimeSignature::kTwoFour, "2/4", 2, 2, 192},
        {ATimeSignature::kThreeFour, "3/4", 3, 2, 288},   {ATimeSignature::kFourFour, "4/4", 4, 2, 384},
        {ATimeSignature::kFiveFour, "5/4", 5, 2, 480},    {ATimeSignature::kSevenFour, "7/4", 7, 2, 672},
        {ATimeSignature::kSixEight, "6/8", 6, 3, 288},    {ATimeSignature::kSevenEight, "7/8", 7, 3, 336},
        {ATimeSignature::kNineEight, "9/8", 9, 3, 432},   {ATimeSignature::kTwelveEight, "12/8", 12, 3, 576},
    };
    // Ten names and ten rows, so the table covers every entry from NamesStart to NamesEnd.
    ASSERT_EQ(ATimeSignature::NamesEnd() - ATimeSignature::NamesStart(), 10);
    for (const auto& c : cases)
    {
        const ATimeSignature signature(c.id);
        // The names are indexed directly by id, so the id order and the name order must agree.
        EXPECT_STREQ(ATimeSignature::NamesStart()[c.id], c.name);
        EXPECT_EQ(signature.MeasureLength(), c.beats) << c.name;
        EXPECT_EQ(signature.BeatNoteValue(), c.note) << c.name;
        EXPECT_EQ(ABeatClock::CalculateTicksFromBars(1, signature, 96), c.ticksPerBar) << c.name;
    }
    // An id past the table falls back to four beats a bar, as in 4/4.
    EXPECT_EQ(ATimeSignature(static_cast<ATimeSignature::TimeSignatureId>(42)).MeasureLength(), 4);
}

TEST_F(BeatClockTest, TicksPerBeatFollowResolutionAndBeatNote)
{
    EXPECT_EQ(ABeatClock::TicksPerBeat(), 96);
    // An eighth-note beat halves the ticks per beat: 96 becomes 48.
    ABeatClock::SetBeatNote(3);
    EXPECT_EQ(ABeatClock::TicksPerBeat(), 48);
    // The resolution is shared with Core, and the eighth-note beat still halves it: 48 gives 24.
    ABeatClock::SetPpq(48);
    EXPECT_EQ(ABeatClock::TicksPerBeat(), 24);
    EXPECT_EQ(Core::GetPpq(), 48);
    // 12/8 at 96: twelve eighth-note beats of 48 ticks.
    ABeatClock::SetPpq(96);
    ABeatClock::SetMeasureLength(12);
    // SetPpq left the eighth-note beat in place, so the bar is 12 × 48 = 576.
    EXPECT_EQ(Clock().TicksFromBars(1), 576);
    // Values that would leave nothing to divide by.
    ABeatClock::SetMeasureLength(0);
    // A zero measure length is held at one beat a bar.
    EXPECT_EQ(Clock().MeasureLength(), 1);
    // Neither call yields zero: (6, 1) gives 1, and (-1, 96) gives the 96 back.
    EXPECT_EQ(ABeatClock::CalculateTicksPerBeat(6, 1), 1);
    EXPECT_EQ(ABeatClock::CalculateTicksPerBeat(-1, 96), 96);
}

// In 4/4 at 96 a bar is 384 ticks, so 800 is two bars and 32 ticks: bar 3, beat 1, tick 32. Bars
// below 1 skip bar 0, so -384 starts bar -1 and -768 bar -2.
TEST_F(BeatClockTest, ConvertsBetweenTicksAndTimes)
{
    const struct
    {
        long ticks;
        int bar, beat, tick;
    } cases[] = {
        {0, 1, 1, 0}, {95, 1, 1, 95}, {96, 1, 2, 0}, {383, 1, 4, 95}, {384, 2, 1, 0}, {800, 3, 1, 32},
        {-384, -1, 1, 0}, {-768, -2, 1, 0},
    };
    for (const auto& c : cases)
    {
        const ABeatClock::Time time = Clock().TimeFromTicks(c.ticks);
        EXPECT_EQ(time.bar, c.bar) << c.ticks;
        EXPECT_EQ(time.beat, c.beat) << c.ticks;
        EXPECT_EQ(time.tick, c.tick) << c.ticks;
        // Each row must also convert back to the same tick count.
        EXPECT_EQ(Clock().TicksFromTime(time), c.ticks) << c.ticks;
    }
    Clock().Set(800);
    EXPECT_EQ(Where(), "3.1");
    // The held position keeps bar and beat only: 800 is held as 3.1 and reads back as 768, the
    // start of that beat.
    EXPECT_EQ(Clock().CurrentTimeAsTicks(), 768);
}

TEST_F(BeatClockTest, PrerollCountsUpToBarOne)
{
    // Two preroll bars start the clock at -2.1; with no bar 0, two downbeats later it reaches 1.1.
    Clock().SetOffset(2);
    EXPECT_EQ(Where(), "-2.1");
    EXPECT_TRUE(Clock().InPreroll());
    std::vector<std::string> seen;
    // Each code is the beat reached within the bar and a 1 starts the next bar, so this walks from
    // -2.2 through -1.4 to 1.1 and 1.2.
    for (int code : {2, 3, 4, 1, 2, 3, 4, 1, 2})
    {
        Clock().Beat(code, true);
        if (Clock().InPreroll())
        {
            // Throughout the preroll the tick position stays at 0; it first moves after bar 1
            // begins, to 96 at 1.2.
            EXPECT_EQ(Clock().CurrentTimeAsTicks(), 0);
        }
        seen.push_back(Where());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"-2.2", "-2.3", "-2.4", "-1.1", "-1.2", "-1.3", "-1.4", "1.1", "1.2"}));
    EXPECT_EQ(Clock().CurrentTimeAsTicks(), 96);

    // A repeated downbeat does not advance; codes of divisions change nothing.
    Clock().Reset();
    Clock().Beat(1, true);
    Clock().Beat(0, true);
    Clock().Beat(-6, true);
    EXPECT_EQ(Where(), "1.1");
    // An offset of zero adds no preroll bars, so the clock stays at 1.1.
    Clock().SetOffset(0);
    EXPECT_EQ(Where(), "1.1");
}

// In these rows the previous beat with 0 never reads below 0, even from -1.1, and the previous bar
// stops at the lowest bar given: from 1.1 it is 0 with 1 but -384, bar -1, with -2. From 3.4 (tick
// 1056) the previous bar is 768, the start of bar 3 itself.
TEST_F(BeatClockTest, NeighbouringBeatsAndBars)
{
    const struct
    {
        int bar, beat;
        long previousBeat, nextBeat, previousBarFrom1, previousBarFromMinus2, nextBar;
    } cases[] = {
        // bar.beat   prev beat  next beat  prev bar (lowest 1)  (lowest -2)  next bar
        {1, 1, 0, 96, 0, -384, 384},
        {1, 3, 96, 288, 0, 0, 384},
        {2, 1, 288, 480, 0, 0, 768},
        {3, 4, 960, 1152, 768, 768, 1152},
        {-1, 1, 0, -288, 0, -768, 0},
    };
    for (const auto& c : cases)
    {
        Clock().Set(c.bar, c.beat);
        const std::string at = std::to_string(c.bar) + "." + std::to_string(c.beat);
        EXPECT_EQ(Clock().TicksAtPreviousBeat(0), c.previousBeat) << at;
        EXPECT_EQ(Clock().TicksAtNextBeat(99), c.nextBeat) << at;
        EXPECT_EQ(Clock().TicksAtPreviousBar(1), c.previousBarFrom1) << at;
        EXPECT_EQ(Clock().TicksAtPreviousBar(-2), c.previousBarFromMinus2) << at;
        EXPECT_EQ(Clock().TicksAtNextBar(0), c.nextBar) << at;
    }
    // At the last bar the next beat is the start of the current one.
    Clock().Set(2, 3);
    // Tick 576 is the start of 2.3 itself: 384 + 2 × 96.
    EXPECT_EQ(Clock().TicksAtNextBeat(2), 576);

    Clock().Set(-1, 4);
    // From -1.4 the next beat skips the missing bar 0 to 1.1, and PrevBeat(-1) crosses back over
    // it.
    Clock().NextBeat();
    EXPECT_EQ(Where(), "1.1");
    Clock().PrevBeat(-1);
    EXPECT_EQ(Where(), "-1.4");
    Clock().Set(1, 1);
    // With 1 as the lowest bar, 1.1 has nowhere earlier to go.
    Clock().PrevBeat(1);
    EXPECT_EQ(Where(), "1.1");
}

TEST_F(BeatClockTest, EngineBeatsBecomeBeatBroadcasts)
{
    TestSupport::MessageCounter beats(kMsgBeat);
    // Only the three positive codes, 1, 2 and 3, yield a kMsgBeat; 0 and the negative codes yield
    // none.
    for (int code : {1, 0, -3, 2, -7, 3})
        ABroadcaster::BroadcastMessage(kMsgEngineTick, AEnvelope(new AIntMessage(code)));
    EXPECT_EQ(beats.fCount.load(), 3);
    // Broadcasting leaves the held position alone.
    EXPECT_EQ(Where(), "1.1");

    // Measure length and beat note can also be set by broadcast, with an AIntMessage payload.
    ABroadcaster::BroadcastMessage(kMsgMeasureLength, AEnvelope(new AIntMessage(7)));
    ABroadcaster::BroadcastMessage(kMsgBeatNote, AEnvelope(new AIntMessage(3)));
    EXPECT_EQ(Clock().MeasureLength(), 7);
    EXPECT_EQ(ABeatClock::TicksPerBeat(), 48);
    // A string payload on kMsgBeatNote throws instead of being read as a number.
    EXPECT_THROW(ABroadcaster::BroadcastMessage(kMsgBeatNote, AEnvelope(new AStringMessage("x"))),
                 AImplementationException);
}

// The beat broadcast runs its listeners without the clock's lock: the audio thread advancing the
// clock meanwhile is not held up by them.
TEST_F(BeatClockTest, BeatListenersDoNotHoldUpTheAudioThread)
{
    // Inside its kMsgBeat handler it advances the clock from a second thread and waits up to ten
    // seconds; if the clock's lock were held across the broadcast, that Beat would block and
    // fAdvanced would stay false.
    class Listener : public AListener
    {
    public:
        // Listening starts in the constructor and stops in the destructor, so the listener is
        // never left registered past the test.
        explicit Listener(ABeatClock& clock) : fClock(clock) { ABroadcaster::AddListenerForMessage(kMsgBeat, this); }
        ~Listener() override { ABroadcaster::RemoveListener(this); }
        void ListenerMessage(const MessageInfo&) override
        {
            auto advanced = std::async(std::launch::async, [this] { fClock.Beat(2, true); });
            fAdvanced = advanced.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        }
        ABeatClock& fClock;
        bool fAdvanced = false;
    } listener(Clock());

    // The broadcast from this beat runs the listener, whose Beat(2, true) leaves the clock at 1.2.
    Clock().Beat(1, false);
    EXPECT_TRUE(listener.fAdvanced);
    EXPECT_EQ(Where(), "1.2");
}
}

namespace
{
// The transport advances the clock on the audio thread: no lock waited on, nothing allocated,
// even while the firmware thread sets the position and reads it meanwhile.
TEST_F(BeatClockTest, AudioThreadAdvanceTakesNoLock)
{
    using TestSupport::RealtimeCounter;
    std::atomic<bool> done{false};
    std::thread firmware([&] {
        while (!done.load())
        {
            // Keeps setting and reading the position so the audio loop below runs against a busy
            // writer and reader.
            Clock().Set(3, 1);
            (void)Clock().CurrentTime();
            (void)Clock().CurrentTimeAsTicks();
        }
    });
    // Clears earlier counts so only what follows is measured.
    RealtimeCounter::Reset();
    {
        RealtimeCounter::AudioThreadMark audioThread;
        // Codes cycle 1 to 4, so a new bar starts on every fourth beat.
        for (int round = 0; round < 20000; ++round)
            Clock().Beat(round % 4 + 1, true);
    }
    done = true;
    firmware.join();
    const TestSupport::RealtimeCounts counts = RealtimeCounter::Counts();
    EXPECT_EQ(counts.lockWaits, 0u);
    EXPECT_EQ(counts.allocations, 0u);
    // The lock-free advance still starts the next bar on a downbeat.
    Clock().Set(2, 4);
    Clock().Beat(1, true);
    EXPECT_EQ(Where(), "3.1");
}
}
