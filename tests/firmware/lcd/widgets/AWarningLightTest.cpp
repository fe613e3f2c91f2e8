/*
 * Exercises the warning and progress lights and the port timer that drives them. A light listens
 * for one broadcast id: a matching message turns it on, and the timer's call turns it off, marks
 * it dirty and broadcasts kMsgForceRedraw. Tests without the WithPortTimer fixture call
 * PortTimerFired by hand, while fixture tests install a real APortTimer as the firmware's and wait
 * on its own thread with WaitFor. The drawing tests check where ADrawCircle and
 * ADrawHorizontalRect put their pixels inside a 14 by 29 slot. They also check that a light drawn
 * while the timer thread switches it still ends in the right state.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

#include "MessageCounter.h"
#include "WidgetTestSupport.h"
#include "base/messages/ABroadcaster.h"
#include "base/messages/AListener.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/display/ADrawCircle.h"
#include "firmware/lcd/display/ADrawHorizontalRect.h"
#include "firmware/lcd/widgets/AProgressLight.h"
#include "firmware/lcd/widgets/AWarningLight.h"
#include "firmware/core/events/APortTimeClient.h"
#include "firmware/core/events/APortTimer.h"

using WidgetTest::AllOf;
using WidgetTest::DirtyRectRecorder;
using WidgetTest::IsColour;

namespace
{
    using TestSupport::MessageCounter;

    // Sends the id with an empty AEnvelope; the lights under test react to the id alone.
    void Broadcast(BroadcastMessageId id)
    {
        ABroadcaster::BroadcastMessage(id, AEnvelope());
    }

    // Polls once a millisecond until the condition holds, and gives up with false after 10 seconds
    // so a stuck timer fails the test instead of hanging it.
    bool WaitFor(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Installs a port timer as the firmware's for the test's duration.
    class WithPortTimer : public ::testing::Test
    {
    protected:
        void SetUp() override { APortTimer::sFirmwareTimer = fTimer.get(); }
        // The static pointer is cleared before the timer is destroyed, so it never points at a
        // freed timer.
        void TearDown() override
        {
            APortTimer::sFirmwareTimer = nullptr;
            fTimer.reset();
        }
        std::unique_ptr<APortTimer> fTimer = std::make_unique<APortTimer>();
    };

    // Counts timer calls; fCount is atomic because the timer thread increments it while the test
    // thread reads it in WaitFor.
    class CountingClient : public APortTimeClient
    {
    public:
        void PortTimerFired(int) override
        {
            ++fCount;
            // Removing itself from inside its own call lets the test check that a client can leave
            // mid-callback and is called exactly once.
            if (fRemoveSelf)
                fTimer->RemoveTimerClient(this);
        }
        std::atomic<int> fCount{0};
        bool fRemoveSelf = false;
        APortTimer* fTimer = nullptr;
    };
}

TEST(AWarningLight, StartsOffErasingAndListeningForItsMessage)
{
    AWarningLight light(ARect(0, 0, 14, 29), kMsgMidiInputActivity, nullptr);
    EXPECT_FALSE(light.IsOn());
    EXPECT_TRUE(light.ShouldErase());
    // A warning light's default light time is 1000; the progress light below uses 100.
    EXPECT_EQ(light.LightTime(), 1000u);
    EXPECT_EQ(light.Color(), kDisplayColorNavy);
    EXPECT_EQ(light.EraseColor(), kDisplayColorBlack);

    // A different id leaves the light off, so only its own message lights it.
    Broadcast(kMsgEngineOverload);
    EXPECT_FALSE(light.IsOn());
    Broadcast(kMsgMidiInputActivity);
    EXPECT_TRUE(light.IsOn());
}

TEST(AWarningLight, ABurstKeepsItLitFromTheFirstMessage)
{
    AWarningLight light(ARect(5, 5, 14, 29), kMsgEngineOverload, nullptr);
    DirtyRectRecorder recorder;
    Broadcast(kMsgEngineOverload);
    // DirtyRectRecorder collects dirty rects: only the message that switches the light on adds
    // one, and later messages while it is lit add none.
    EXPECT_EQ(recorder.Count(), 1);
    Broadcast(kMsgEngineOverload);
    Broadcast(kMsgEngineOverload);
    EXPECT_EQ(recorder.Count(), 1);
    EXPECT_TRUE(light.IsOn());
}

TEST(AWarningLight, TimerCallTurnsItOffAndForcesARedraw)
{
    AWarningLight light(ARect(5, 5, 14, 29), kMsgEngineOverload, nullptr);
    MessageCounter redraws(kMsgForceRedraw);
    light.TurnOn();
    // Calling the timer hook directly stands in for the timer firing, so no port timer is needed.
    light.PortTimerFired(0);
    EXPECT_FALSE(light.IsOn());
    EXPECT_TRUE(light.IsDirty());
    EXPECT_EQ(redraws.fCount, 1);
    // The next message lights it again.
    Broadcast(kMsgEngineOverload);
    EXPECT_TRUE(light.IsOn());
}

TEST_F(WithPortTimer, WarningLightGoesOffAfterItsLightTime)
{
    AWarningLight light(ARect(0, 0, 14, 29), kMsgEngineOverload, nullptr);
    MessageCounter redraws(kMsgForceRedraw);
    // Long enough that a loaded or sanitized run still sees it lit right after the message.
    light.SetLightTime(250);
    Broadcast(kMsgEngineOverload);
    EXPECT_TRUE(light.IsOn());
    // ASSERT stops the test here if the light never goes off, since the rest depends on it.
    ASSERT_TRUE(WaitFor([&] { return !light.IsOn(); }));
    EXPECT_TRUE(WaitFor([&] { return redraws.fCount >= 1; }));

    // A second message after the timer's switch-off must light it again, which shows the timer can
    // be rescheduled.
    Broadcast(kMsgEngineOverload);
    EXPECT_TRUE(light.IsOn());
    EXPECT_TRUE(WaitFor([&] { return !light.IsOn(); }));
}

TEST_F(WithPortTimer, LightDestroyedWhileLitIsNeverCalledAgain)
{
    // Twenty lights with light times of 1 to 3 and sleeps of 0, 500, 1000, 1500 or 2000
    // microseconds are destroyed while lit. The destruction lands before, during or after their
    // timer call; the test passes if nothing crashes.
    for (int i = 0; i < 20; ++i)
    {
        auto light = std::make_unique<AWarningLight>(ARect(0, 0, 14, 29), kMsgEngineOverload, nullptr);
        light->SetLightTime(1 + i % 3);
        Broadcast(kMsgEngineOverload);
        std::this_thread::sleep_for(std::chrono::microseconds(500 * (i % 5)));
        light.reset();
    }
    // With no light alive, this broadcast must reach no destroyed listener.
    Broadcast(kMsgEngineOverload);
    SUCCEED();
}

TEST(AProgressLight, BusyMessagesCountUpAndDown)
{
    AProgressLight light(ARect(0, 0, 14, 29), juce::Colours::red, nullptr);
    EXPECT_EQ(light.LightTime(), 100u);
    EXPECT_FALSE(light.IsOn());

    Broadcast(kMsgBusyBegin);
    Broadcast(kMsgBusyBegin);
    EXPECT_TRUE(light.IsOn());
    // Each kMsgBusyBegin raises the busy count; the light stays on until matching ends bring it
    // back to zero.
    EXPECT_EQ(light.BusyCount(), 2);
    light.PortTimerFired(0);
    EXPECT_GT(light.Hue(), 0.0f);

    Broadcast(kMsgBusyEnd);
    EXPECT_TRUE(light.IsOn());
    // The counter is made just before the last matching end, so it sees only the redraw caused by
    // the count reaching zero.
    MessageCounter redraws(kMsgForceRedraw);
    Broadcast(kMsgBusyEnd);
    EXPECT_FALSE(light.IsOn());
    EXPECT_EQ(light.BusyCount(), 0);
    EXPECT_EQ(light.Hue(), 0.0f);
    EXPECT_GE(redraws.fCount, 1);

    // An extra end at zero leaves the count at 0 rather than going negative, and the next begin
    // lights it again.
    Broadcast(kMsgBusyEnd);
    EXPECT_FALSE(light.IsOn());
    EXPECT_EQ(light.BusyCount(), 0);
    Broadcast(kMsgBusyBegin);
    EXPECT_TRUE(light.IsOn());
}

TEST(AProgressLight, TimerTicksTurnTheColourWheelOnceEveryEighteenTicks)
{
    const juce::Colour given = juce::Colour::fromRGB(40, 120, 200);
    AProgressLight light(ARect(0, 0, 14, 29), given, nullptr);
    EXPECT_EQ(light.CurrentColour(), given);
    // Ticks rotate the hue of the given colour brightened by 0.4, while before any tick
    // CurrentColour is the given colour itself.
    const juce::Colour base = given.brighter(0.4f);

    light.TurnOn();
    MessageCounter redraws(kMsgForceRedraw);
    light.PortTimerFired(0);
    EXPECT_NEAR(light.Hue(), 1.0f / 18.0f, 1e-6);
    EXPECT_EQ(light.CurrentColour(), base.withRotatedHue(1.0f / 18.0f));
    EXPECT_TRUE(light.IsDirty());
    EXPECT_EQ(redraws.fCount, 1);
    EXPECT_TRUE(light.IsOn());

    // Ticks 2 to 17 add sixteen more, 17 in all, so the hue is 17/18, about 0.944; the 18th tick
    // wraps it to 0.
    for (int tick = 2; tick < 18; ++tick)
        light.PortTimerFired(0);
    EXPECT_GT(light.Hue(), 0.9f);
    light.PortTimerFired(0);
    EXPECT_EQ(light.Hue(), 0.0f);

    // Turning off keeps the colour.
    const juce::Colour before = light.CurrentColour();
    light.TurnOff();
    EXPECT_EQ(light.CurrentColour(), before);
}

TEST(AWarningLightShapes, CircleAndBarSitInTheMiddleOfTheSlot)
{
    ADisplay display;
    display.SetColor(kDisplayColorRed);
    // In a 14 by 29 slot at x 100 the bar is 10 by 6 at (102, 11): 2 pixels in from each side, and
    // (29 - 6) / 2 rounded down to 11 from the top. The count of 60 is exactly 10 times 6, so
    // nothing else in the 40 by 40 window turned red.
    ADrawHorizontalRect().Draw(display, ARect(100, 0, 14, 29));
    EXPECT_TRUE(AllOf(display, ARect(102, 11, 10, 6), kDisplayColorRed));
    EXPECT_EQ(WidgetTest::CountOf(display, ARect(90, 0, 40, 40), kDisplayColorRed), 60);

    // Still drawn in red from the SetColor above. The disc starts at (14 - 8) / 2 = 3 across and
    // (29 - 8) / 2 rounded down to 10 down, so the points just outside it on each side, and its
    // bounding square's corner, stay black.
    ADrawCircle().Draw(display, ARect(0, 0, 14, 29));
    // A disc of diameter 8 at (3, 10): its middle is filled, the square's corners are not.
    EXPECT_TRUE(AllOf(display, ARect(5, 12, 4, 4), kDisplayColorRed));
    EXPECT_TRUE(IsColour(display, 7, 9, kDisplayColorBlack));
    EXPECT_TRUE(IsColour(display, 7, 18, kDisplayColorBlack));
    EXPECT_TRUE(IsColour(display, 2, 14, kDisplayColorBlack));
    EXPECT_TRUE(IsColour(display, 11, 14, kDisplayColorBlack));
    EXPECT_TRUE(IsColour(display, 3, 10, kDisplayColorBlack));
}

TEST(AWarningLightShapes, DrawShowsTheShapeOnlyWhileLit)
{
    ADisplay display;
    AWarningLight light(ARect(0, 0, 14, 29), kMsgEngineOverload, nullptr);
    light.SetColor(kDisplayColorRed);
    light.SetEraseColor(kDisplayColorNavy);
    // While unlit, Draw fills the whole slot with the erase colour and clears the dirty flag.
    light.Draw<ADrawHorizontalRect>(display);
    EXPECT_FALSE(light.IsDirty());
    EXPECT_TRUE(AllOf(display, ARect(0, 0, 14, 29), kDisplayColorNavy));

    light.TurnOn();
    light.Draw<ADrawHorizontalRect>(display);
    EXPECT_TRUE(AllOf(display, ARect(2, 11, 10, 6), kDisplayColorRed));
    // Rows 0 to 10, above the bar, keep the erase colour once it is lit.
    EXPECT_TRUE(AllOf(display, ARect(0, 0, 14, 11), kDisplayColorNavy));

    // Clean: nothing is drawn.
    display.Erase(kDisplayColorBlack);
    light.Draw<ADrawHorizontalRect>(display);
    EXPECT_TRUE(AllOf(display, ARect(0, 0, 14, 29), kDisplayColorBlack));
    EXPECT_FALSE(light.IsDirty());
}

// The port timer switches a light off on its own thread while the firmware thread draws the
// header: once both are done, the next frame shows the light off, never a lit bar left over
// from a drawing that overlapped the switch.
TEST(AWarningLightShapes, SwitchedOnTheTimersThreadWhileDrawnTheNextFrameShowsItsState)
{
    ADisplay display;
    AWarningLight light(ARect(0, 0, 14, 29), kMsgEngineOverload, nullptr);
    light.SetColor(kDisplayColorRed);
    light.SetEraseColor(kDisplayColorNavy);
    std::atomic<bool> done{false};
    // 3000 on and off pairs run on a second thread while the main thread keeps drawing, so some
    // draws overlap a switch.
    std::thread timer([&] {
        for (int i = 0; i < 3000; ++i)
        {
            light.TurnOn();
            light.PortTimerFired(0);
        }
        done = true;
    });
    // The atomic flag makes the thread's final store visible to this loop.
    while (!done)
        light.Draw<ADrawHorizontalRect>(display);
    timer.join();
    // After the join the light's state is settled and off, so this frame must be erase colour
    // throughout.
    light.Draw<ADrawHorizontalRect>(display);
    EXPECT_FALSE(light.IsOn());
    EXPECT_TRUE(AllOf(display, ARect(0, 0, 14, 29), kDisplayColorNavy));
}

TEST(AWarningLightShapes, ProgressLightDrawsAPulsingDisc)
{
    ADisplay display;
    AProgressLight light(ARect(0, 0, 14, 29), juce::Colours::red, nullptr);
    light.SetEraseColor(kDisplayColorNavy);
    // Unlit, the progress light also just fills its slot with the erase colour.
    light.Draw(display);
    EXPECT_TRUE(AllOf(display, ARect(0, 0, 14, 29), kDisplayColorNavy));

    // Hue 0: the full 14-pixel disc in the current colour, centred in the slot.
    light.TurnOn();
    light.Draw(display);
    EXPECT_FALSE(light.IsDirty());
    // withAlpha(1.0f) compares the colour while ignoring the alpha the buffer stores. With a 14
    // pixel disc centred at (7, 14), x 1 is still inside, and y 5 lies above its top at 14 - 7 =
    // 7.
    EXPECT_EQ(display.Buffer().getPixelAt(7, 14).withAlpha(1.0f), juce::Colours::red);
    EXPECT_EQ(display.Buffer().getPixelAt(1, 14).withAlpha(1.0f), juce::Colours::red);
    EXPECT_TRUE(IsColour(display, 7, 5, kDisplayColorNavy));

    // Nine ticks later (hue 0.5) the disc has shrunk to nothing.
    for (int tick = 0; tick < 9; ++tick)
        light.PortTimerFired(0);
    light.Draw(display);
    EXPECT_TRUE(AllOf(display, ARect(0, 0, 14, 29), kDisplayColorNavy));
}

TEST_F(WithPortTimer, ClientsAreCalledUntilTheyLeave)
{
    CountingClient every;
    // every is called until it is removed; the test waits for ten calls to show the timer runs
    // repeatedly.
    fTimer->AddTimerClient(&every, 1);
    ASSERT_TRUE(WaitFor([&] { return every.fCount >= 10; }));

    CountingClient once;
    once.fRemoveSelf = true;
    once.fTimer = fTimer.get();
    fTimer->AddTimerClient(&once, 2);
    ASSERT_TRUE(WaitFor([&] { return once.fCount >= 1; }));

    // After removal the count must not move across a 30 ms sleep.
    fTimer->RemoveTimerClient(&every);
    const int after = every.fCount;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(every.fCount, after);
    // once removed itself during its first call, so it saw exactly one.
    EXPECT_EQ(once.fCount, 1);

    // Registering again starts the timer again.
    fTimer->AddTimerClient(&every, 1);
    EXPECT_TRUE(WaitFor([&] { return every.fCount > after + 5; }));
    fTimer->RemoveTimerClient(&every);
}

TEST(APortTimerErrors, TextsForPortTimeErrors)
{
    EXPECT_EQ(APortTimer::PortTimeErrorToString(ptHostError), "Porttime host error");
    EXPECT_EQ(APortTimer::PortTimeErrorToString(ptAlreadyStarted), "Porttime already started");
    EXPECT_EQ(APortTimer::PortTimeErrorToString(ptAlreadyStopped), "Porttime already stopped");
    EXPECT_EQ(APortTimer::PortTimeErrorToString(ptInsufficientMemory), "Porttime insufficient memory");
    // A value outside the known PtError codes falls back to the generic text.
    EXPECT_EQ(APortTimer::PortTimeErrorToString(PtError(-1)), "Unknown porttime error.");
}
