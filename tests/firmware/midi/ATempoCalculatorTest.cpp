// Tap tempo from tables of tap times, with its two-second timeout driven by a manual port timer.

#include "MidiTestSupport.h"

#include "MessageCounter.h"
#include "firmware/midi/ATempoCalculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
class TempoCalculatorTest : public MidiTest::Fixture
{
protected:
    // Runs the port timer for `ms` ticks.
    void Wait(int ms)
    {
        for (int i = 0; i < ms; ++i)
            fTimer.NotifyClients(++fNow);
        fMidi.SetTime(fNow);
    }

    int fNow = 0;
};

TEST_F(TempoCalculatorTest, TapIntervalsGiveSmoothedTempi)
{
    // Each row: the intervals between taps (ms) and the tempo after each tap from the second
    // on, the calculator re-initialised with every new tempo as pattern mode does (the tempo
    // there is capped at 240).
    const struct
    {
        const char* name;
        std::vector<int> intervals;
        std::vector<float> tempi;
    } cases[] = {
        {"steady 120", {500, 500, 500}, {120.0f, 120.0f, 120.0f}},
        {"faster", {400}, {60000.0f / 460.0f}},
        {"slower", {1000, 1000}, {60000.0f / 700.0f, 60000.0f / 820.0f}},
        // Too fast: taps in the same millisecond still give a number, which pattern mode caps.
        {"same millisecond", {0, 0, 0}, {200.0f, 240.0f, 240.0f}},
        {"one millisecond", {1, 1}, {60000.0f / 300.0f, 240.0f}},
    };
    for (const auto& c : cases)
    {
        ATempoCalculator calculator;
        int time = 10000;
        calculator.AddTempoEventTime(time, true);
        EXPECT_FALSE(calculator.Ready()) << c.name;
        std::vector<float> tempi;
        for (int interval : c.intervals)
        {
            time += interval;
            calculator.AddTempoEventTime(time, true);
            EXPECT_TRUE(calculator.Ready()) << c.name;
            float tempo = calculator.BeatsPerMinuteFromEventTimes();
            EXPECT_TRUE(std::isfinite(tempo)) << c.name;
            tempo = std::min(tempo, 240.0f);
            tempi.push_back(tempo);
            calculator.Initialize(tempo);
            calculator.AddTempoEventTime(time, true);
        }
        ASSERT_EQ(tempi.size(), c.tempi.size()) << c.name;
        for (size_t i = 0; i < tempi.size(); ++i)
            EXPECT_NEAR(tempi[i], c.tempi[i], 0.01f) << c.name << " tap " << i + 2;
    }
}

TEST_F(TempoCalculatorTest, TooSlowTapsAreForgotten)
{
    TestSupport::MessageCounter timeouts(kMsgTapTempoTimeout);
    ATempoCalculator calculator;

    // Taps 1.5 s apart keep each other alive.
    const std::vector<int> alive = {1500, 1500, 1500};
    calculator.AddTempoEventTime(fNow + 1, true);
    for (int interval : alive)
    {
        Wait(interval);
        calculator.AddTempoEventTime(fNow, true);
        EXPECT_TRUE(calculator.Ready());
    }
    EXPECT_EQ(timeouts.fCount.load(), 0);

    // A tap more than two seconds after the last is a first tap again, after one timeout.
    Wait(1999);
    EXPECT_TRUE(calculator.Ready());
    Wait(1);
    EXPECT_EQ(timeouts.fCount.load(), 1);
    EXPECT_FALSE(calculator.Ready());
    EXPECT_EQ(calculator.LastTap(), -1);
    Wait(500);
    calculator.AddTempoEventTime(fNow, true);
    EXPECT_FALSE(calculator.Ready());
    Wait(5000);
    EXPECT_EQ(timeouts.fCount.load(), 2);
    EXPECT_FALSE(fTimer.HasTimerClient(&calculator));
}

TEST_F(TempoCalculatorTest, TapsAreStampedAndConverted)
{
    ATempoCalculator calculator;
    EXPECT_EQ(calculator.SmoothedInterval(), 500);
    fMidi.SetTime(4321);
    calculator.AddTempoEventTimeNoTimeout(0);
    EXPECT_EQ(calculator.LastTap(), 4321);
    calculator.AddTempoEventTimeNoTimeout(77);
    EXPECT_EQ(calculator.PreviousTap(), 4321);
    EXPECT_EQ(calculator.LastTap(), 77);
    EXPECT_FALSE(fTimer.HasTimerClient(&calculator));

    EXPECT_EQ(ATempoCalculator::BpmToBeatMilliseconds(120.0f), 500u);
    EXPECT_EQ(ATempoCalculator::BpmToBeatMilliseconds(0.0f), 0u);
    EXPECT_FLOAT_EQ(ATempoCalculator::MillesecondsPerEventToEventsPerMinute(250), 240.0f);
    EXPECT_NEAR(ATempoCalculator::BpmToTickLengthInMilleseconds(120.0f), 60000.0f / (96.0f * 120.0f), 1e-4f);
}
}
