/*
 * Tests the firmware's LED registry against lamps that count their blink requests. A lamp
 * registers its name with the installed registry when it is built and gives the name up when
 * destroyed. Each test therefore installs its own registry and destroys its lamps before
 * uninstalling it. Calls by name report false for names no lamp holds, and the Utility helpers map
 * pad and track numbers to lamp names. One test runs lookups on a second thread while lamps are
 * registered and removed on the test thread.
 */
#include "desktop/shell/keys/ABlinkable.h"
#include "firmware/leds/ALedManager.h"
#include "firmware/core/firmware/AFirmware.h"
#include "base/errors/ALedIdCollisionException.h"
#include "base/util/Utility.h"
#include "firmware/leds/UtilityLeds.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <map>
#include <memory>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A lamp that remembers what it was asked to show.
class TestLamp : public ABlinkable
{
public:
    explicit TestLamp(const char* name) : ABlinkable(name) {}
    // Counts calls to Blink; the tests only check that it stays zero when no call finds the lamp.
    int fShows = 0;

protected:
    void Blink() override { ++fShows; }
};

// Installs a registry as the firmware's for one test.
class LedRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { ALedManager::Install(&fLeds); }
    // The lamps go first, while the registry is still installed, so each one can give up its name.
    void TearDown() override
    {
        fLamps.clear();
        ALedManager::Install(nullptr);
    }

    TestLamp& Lamp(const char* name)
    {
        // Building the lamp registers it under its name with the installed registry, so a name
        // already taken throws here.
        fLamps.push_back(std::make_unique<TestLamp>(name));
        return *fLamps.back();
    }

    juce::ScopedJuceInitialiser_GUI fJuce;
    ALedManager fLeds;
    std::vector<std::unique_ptr<TestLamp>> fLamps;
};

TEST_F(LedRegistryTest, UnknownNamesReportFalseAndChangeNothing)
{
    TestLamp& play = Lamp("Play");
    // Lookups match the exact name, so "play" misses "Play"; a null name also reports false.
    EXPECT_FALSE(fLeds.LightLed("Stop", true, 250));
    EXPECT_FALSE(fLeds.BlinkLed("play", true));
    EXPECT_FALSE(fLeds.LedIsLit("Stop"));
    EXPECT_FALSE(fLeds.LightLed(nullptr, true, 0));
    EXPECT_EQ(play.fShows, 0);
    EXPECT_FALSE(play.IsLit());
}

TEST_F(LedRegistryTest, LightingKeepsOrTimesTheLamp)
{
    TestLamp& play = Lamp("Play");
    TestLamp& tempo = Lamp("Tempo");

    // A duration of 0 or below lights the lamp steadily, without a timer.
    EXPECT_TRUE(fLeds.LightLed("Play", true, 0));
    EXPECT_TRUE(play.Shine());
    EXPECT_FALSE(play.IsBlinking());
    EXPECT_TRUE(fLeds.LedIsLit("Play"));
    EXPECT_TRUE(fLeds.LightLed("Play", true, -5));
    EXPECT_TRUE(fLeds.LedIsLit("Play"));
    EXPECT_TRUE(fLeds.LightLed("Play", false, 0));
    EXPECT_FALSE(fLeds.LedIsLit("Play"));

    // A timed light runs its timer until it goes dark by itself.
    EXPECT_TRUE(fLeds.LightLed("Tempo", true, 100));
    EXPECT_TRUE(tempo.Shine());
    // A positive duration, here 100, counts as blinking while its timer runs.
    EXPECT_TRUE(tempo.IsBlinking());
    EXPECT_TRUE(fLeds.LedIsLit("Tempo"));
}

TEST_F(LedRegistryTest, BlinkStartsLitAndEndsDark)
{
    TestLamp& record = Lamp("Record");
    EXPECT_TRUE(fLeds.BlinkLed("Record", true));
    EXPECT_TRUE(record.Shine());
    EXPECT_TRUE(record.IsBlinking());
    EXPECT_TRUE(fLeds.LedIsLit("Record"));

    // Lighting a blinking lamp steadily ends the blink.
    EXPECT_TRUE(fLeds.LightLed("Record", true, 0));
    EXPECT_FALSE(record.IsBlinking());
    EXPECT_TRUE(record.Shine());

    // Blink off stops the blink and leaves the lamp dark.
    EXPECT_TRUE(fLeds.BlinkLed("Record", true));
    EXPECT_TRUE(fLeds.BlinkLed("Record", false));
    EXPECT_FALSE(record.IsBlinking());
    EXPECT_FALSE(record.Shine());
    EXPECT_FALSE(fLeds.LedIsLit("Record"));
}

TEST_F(LedRegistryTest, NamesAreUniqueAndFreedWithTheirLamp)
{
    Lamp("pad0");
    try
    {
        Lamp("pad0");
        FAIL() << "a second pad0 was accepted";
    }
    catch (const ALedIdCollisionException& e)
    {
        // Only the end of the message is compared; the text before it is not checked.
        const std::string text = e.what();
        const std::string ending = " Led Manager: Id already exists.";
        ASSERT_GE(text.size(), ending.size());
        EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
    }
    EXPECT_TRUE(fLeds.LightLed("pad0", true, 0));

    // Destroying the lamps frees pad0: lighting it then fails, and a new lamp can take the name
    // and starts dark.
    fLamps.clear();
    EXPECT_FALSE(fLeds.LightLed("pad0", true, 0));
    Lamp("pad0");
    EXPECT_FALSE(fLeds.LedIsLit("pad0"));
}

TEST_F(LedRegistryTest, UtilityHelpersNameTheLamps)
{
    std::map<std::string, TestLamp*> lamps;
    // Lamps under the names the helpers are expected to use, including the shared "tracks9-16" and
    // "thru".
    for (const char* name : {"pad0", "pad5", "pad12", "track1", "track8", "track9", "tracks9-16", "thru"})
        lamps[name] = &Lamp(name);

    struct Case { void (*call)(); const char* lit; };
    // Each call and the one lamp it must leave lit. Lighting track 9 lights "tracks9-16" and track
    // 10 lights "thru", while blinking track 9 reaches "track9". Pads map to "padN".
    const Case cases[] = {
        {[] { Utility::LightPad(5, true, -1); }, "pad5"},
        {[] { Utility::LightPad(12, true, 0); }, "pad12"},
        {[] { Utility::LightTrackButton(1, true, -1); }, "track1"},
        {[] { Utility::LightTrackButton(8, true, -1); }, "track8"},
        {[] { Utility::LightTrackButton(9, true, -1); }, "tracks9-16"},
        {[] { Utility::LightTrackButton(10, true, -1); }, "thru"},
        {[] { Utility::BlinkTrackButton(9, true); }, "track9"},
        {[] { Utility::BlinkTrackButton(10, true); }, "thru"},
        {[] { Utility::BlinkPad(0, true); }, "pad0"},
    };
    for (const auto& c : cases)
    {
        // Every lamp is turned off before each call, so only that call's lamp can be lit
        // afterwards.
        for (auto& entry : lamps)
            entry.second->Light(false, 0);
        c.call();
        for (const auto& entry : lamps)
            EXPECT_EQ(entry.second->IsLit(), entry.first == c.lit) << c.lit << " / " << entry.first;
    }

    // Pad -1 stands for all thirteen; names no lamp carries are ignored.
    Utility::LightPad(-1, true, 0);
    EXPECT_TRUE(lamps["pad0"]->IsLit());
    EXPECT_TRUE(lamps["pad5"]->IsLit());
    EXPECT_TRUE(lamps["pad12"]->IsLit());
    Utility::BlinkPad(-1, false);
    EXPECT_FALSE(lamps["pad0"]->IsLit());
    // Pad 3 and track 4 have no lamp here, so these calls must do nothing and not throw.
    Utility::LightPad(3, true, 0);
    Utility::LightTrackButton(4, true, 0);
}

// The firmware and timer threads look lamps up while the panel registers and removes lamps on
// the GUI thread.
TEST_F(LedRegistryTest, LookupsWhileLampsComeAndGoOnAnotherThread)
{
    TestLamp& thru = Lamp("thru");
    TestLamp& other = Lamp("other");
    // Other starts unregistered so the loop can register it under pad names and remove it again.
    fLeds.UnregisterLed(&other);

    std::atomic<bool> done{false};
    std::atomic<int> found{0};
    std::thread lookups([&] {
        while (!done.load())
        {
            if (fLeds.BlinkLed("thru", false))
                ++found;
            fLeds.LedIsLit("pad7");
        }
    });
    // Both sides do a good share of their work at the same time.
    for (int i = 0; i < 2000 || found.load() < 500; ++i)
    {
        // The loop runs at least 2000 rounds and keeps going until the other thread has found thru
        // 500 times; i % 13 cycles through pad0 to pad12.
        const std::string name = "pad" + std::to_string(i % 13);
        fLeds.RegisterLed(name.c_str(), &other);
        fLeds.UnregisterLed(&other);
    }
    done = true;
    lookups.join();

    // Each successful lookup blinked thru off, so it ends dark, and pad7 was removed again after
    // every registration.
    EXPECT_GT(found.load(), 0);
    EXPECT_FALSE(thru.IsLit());
    EXPECT_FALSE(fLeds.LedIsLit("pad7"));
    // Puts other back under its own name before teardown destroys it.
    fLeds.RegisterLed("other", &other);
}

TEST(LedHelpers, DoNothingWithoutARegistry)
{
    // With no registry installed, each helper call must return without effect.
    ALedManager::Install(nullptr);
    Utility::LightPad(1, true, 0);
    Utility::BlinkPad(-1, true);
    Utility::LightTrackButton(10, true, -1);
    Utility::BlinkTrackButton(3, false);
}
}
