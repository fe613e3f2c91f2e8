// Effect properties on hand-made control ports: values, bounds, tempo sync.
#include "engine/effects/AEffectProperty.h"
#include "engine/effects/ATempoSyncProperty.h"
#include "engine/effects/LadspaControlPort.h"
#include "base/messages/ABroadcaster.h"
#include "base/messages/AFloatMessage.h"
#include "base/errors/AImplementationException.h"
#include "base/messages/AIntMessage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using D2Urod::LadspaControlPort;
using EffectsApi::AEffectProperty;
using EffectsApi::ATempoSyncProperty;

namespace
{
    // Fills in only the fields these tests read, straight on the port, so each property is built
    // on values the test chose rather than on a loaded plug-in.
    void SetUpPort(LadspaControlPort& port, const char* name, float lower, float upper, float value, bool syncable,
                   int unit)
    {
        port.sName = name;
        port.fLowerBound = lower;
        port.fUpperBound = upper;
        port.fControlValue = value;
        port.m_bTempoSyncable = syncable;
        port.m_nSyncUnit = unit;
    }

    void BroadcastTempo(float tempo)
    {
        // Every listener registered for kMsgTempo receives this float, and a synced, syncable
        // property is expected to re-sync on it.
        ABroadcaster::BroadcastMessage(kMsgTempo, AEnvelope(new AFloatMessage(tempo)));
    }

    class PropertyTest : public ::testing::Test
    {
    protected:
        // Delay is a syncable millisecond port, Rate a syncable hertz port and Depth not syncable
        // at all, so a test picks the sync unit by picking the port; every test starts again from
        // these values.
        void SetUp() override
        {
            SetUpPort(fDelay, "Delay [ms]", 0.0f, 2000.0f, 500.0f, true, LadspaControlPort::kSyncMilliseconds);
            SetUpPort(fRate, "Freq", 0.0f, 30.0f, 10.0f, true, LadspaControlPort::kSyncHertz);
            SetUpPort(fDepth, "Depth", 0.0f, 20.0f, 16.0f, false, LadspaControlPort::kSyncMilliseconds);
        }

        LadspaControlPort fDelay;
        LadspaControlPort fRate;
        LadspaControlPort fDepth;
    };
}

TEST_F(PropertyTest, ReadsAndWritesItsPortWithinTheBounds)
{
    AEffectProperty depth(&fDepth);
    EXPECT_EQ(depth.GetName(), "Depth");
    EXPECT_EQ(depth.GetValue(), 16.0f);
    EXPECT_EQ(depth.GetMinimumLimit(), 0.0f);
    EXPECT_EQ(depth.GetMaximumLimit(), 20.0f);
    EXPECT_FALSE(depth.IsTempoSyncable());
    EXPECT_FALSE(depth.IsInteger());
    EXPECT_FALSE(depth.IsToggle());
    // Inside the bounds a value is stored as given; 25 is clamped down to the upper bound 20 and
    // -3 up to the lower bound 0, both on the port and as read back through the property.
    for (const auto& [set, stored] : {std::pair{5.5f, 5.5f}, {25.0f, 20.0f}, {-3.0f, 0.0f}})
    {
        depth.SetValue(set);
        EXPECT_EQ(fDepth.fControlValue, stored) << set;
        EXPECT_EQ(depth.GetValue(), stored) << set;
    }
    // The flags are set on the port after the property exists, so the property is expected to read
    // them from the port on each call.
    fDepth.isToggle = fDepth.m_bIsInteger = true;
    EXPECT_TRUE(depth.IsToggle());
    EXPECT_TRUE(depth.IsInteger());
}

TEST_F(PropertyTest, BiasAndInversionAreUndoneByEachOther)
{
    LadspaControlPort port;
    SetUpPort(port, "Shifted", -10.0f, 10.0f, 4.0f, false, 0);
    // Inversion and bias flip the range: the property's minimum, 8, ends above its maximum, -12,
    // because the port's lower bound turns into the larger number.
    port.m_fBias = 2.0f;
    port.m_bInverted = true;
    AEffectProperty property(&port);
    EXPECT_EQ(property.GetValue(), -6.0f);              // -(4) - 2
    EXPECT_EQ(property.GetMinimumLimit(), 8.0f);        // -(-10) - 2
    EXPECT_EQ(property.GetMaximumLimit(), -12.0f);
    // SetWithBias and GetWithBias must undo each other for any value, here below, at and above
    // zero.
    for (float value : {-6.0f, 0.0f, 3.5f})
        EXPECT_EQ(property.GetWithBias(property.SetWithBias(value)), value);
    // Setting 1 stores -(1 + 2) = -3 on the port; setting 100 would store -102, which is clamped
    // to the port's lower bound -10.
    property.SetValue(1.0f);
    EXPECT_EQ(port.fControlValue, -3.0f);
    property.SetValue(100.0f);
    EXPECT_EQ(port.fControlValue, -10.0f) << "clamped to the port's bounds";
}

TEST(PropertyWithoutPortTest, IgnoresWritesAndReportsZeroToOne)
{
    // Without a port the property holds no value: writes vanish, the range reads 0 to 1 and both
    // bias helpers pass values through unchanged.
    AEffectProperty property;
    property.SetValue(5.0f);
    EXPECT_EQ(property.GetValue(), 0.0f);
    EXPECT_EQ(property.GetName(), "");
    EXPECT_EQ(property.GetMinimumLimit(), 0.0f);
    EXPECT_EQ(property.GetMaximumLimit(), 1.0f);
    EXPECT_FALSE(property.IsTempoSyncable());
    EXPECT_EQ(property.GetWithBias(3.0f), 3.0f);
    EXPECT_EQ(property.SetWithBias(3.0f), 3.0f);
}

TEST_F(PropertyTest, SyncSetsTheLengthOrRateOfTheNoteValue)
{
    struct Case
    {
        bool hertz;
        int quantization;
        float tempo;
        float expected;
    };
    // Milliseconds are one beat, 60000 / tempo, divided by the quantization; hertz are beats per
    // second times it. At 120, quantization 2 gives 500 / 2 = 250 ms and quantization 4 gives 2 *
    // 4 = 8 Hz, while 60000 / 20 = 3000 ms at 20 is held to the port's upper bound 2000.
    const Case cases[] = {
        {false, 2, 120.0f, 250.0f},      // an eighth at 120
        {false, 2, 90.0f, 333.333f},
        {false, 1, 120.0f, 500.0f},
        {false, 3, 120.0f, 166.65f},     // 0.3333 of a beat, not a third
        {false, 8, 120.0f, 31.25f},
        {true, 4, 120.0f, 8.0f},         // a cycle per sixteenth
        {true, 1, 60.0f, 1.0f},
        {false, 1, 20.0f, 2000.0f},      // 3000 ms is longer than the port allows
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.quantization << " at " << test.tempo);
        LadspaControlPort& port = test.hertz ? fRate : fDelay;
        AEffectProperty property(&port);
        property.EnableTempoSync(test.quantization);
        EXPECT_TRUE(property.TempoSyncEnabled());
        EXPECT_EQ(property.Quantization(), test.quantization);
        // Sync writes the port directly; the 2e-3 margin covers values that do not come out whole,
        // such as 333.333 and 166.65.
        property.Sync(test.tempo);
        EXPECT_NEAR(port.fControlValue, test.expected, 2e-3f);
        EXPECT_NEAR(property.GetValue(), test.expected, 2e-3f);
    }
}

TEST_F(PropertyTest, TurningSyncOnUsesTheLastTempoAndOffKeepsTheValue)
{
    AEffectProperty delay(&fDelay);
    // Enabling sync applies it at once; with no tempo broadcast yet, 250 ms is what 120 gives.
    delay.EnableTempoSync(2);
    EXPECT_FLOAT_EQ(fDelay.fControlValue, 250.0f) << "120 before any tempo came";
    BroadcastTempo(90.0f);
    EXPECT_NEAR(fDelay.fControlValue, 333.333f, 2e-3f);
    // Quantization 0 turns sync off but leaves the last synced value on the port, and tempos
    // broadcast afterwards are ignored.
    delay.EnableTempoSync(0);
    EXPECT_FALSE(delay.TempoSyncEnabled());
    EXPECT_NEAR(fDelay.fControlValue, 333.333f, 2e-3f);
    BroadcastTempo(60.0f);
    EXPECT_NEAR(fDelay.fControlValue, 333.333f, 2e-3f) << "no longer synced";
    // Turning sync back on uses 90, the tempo of the last sync, and not the 60 broadcast while it
    // was off: 60000 / 90 = 666.667 ms.
    delay.EnableTempoSync(1);
    EXPECT_NEAR(fDelay.fControlValue, 666.667f, 2e-3f) << "the tempo of the last sync, 90";
}

TEST_F(PropertyTest, OnlySyncablePropertiesListenAndCopiesDoNot)
{
    AEffectProperty depth(&fDepth);
    // Depth is not syncable, so enabling sync and then broadcasting must leave its 16 untouched.
    depth.EnableTempoSync(2);
    BroadcastTempo(100.0f);
    EXPECT_EQ(fDepth.fControlValue, 16.0f);

    std::optional<AEffectProperty> original;
    original.emplace(&fDelay);
    original->EnableTempoSync(1);
    // The original is destroyed before the broadcast, so any later change to the port could only
    // come from the copy; the copy keeps the enabled flag but does not follow the tempo.
    AEffectProperty copy(*original);
    original.reset();
    fDelay.fControlValue = 1.0f;
    BroadcastTempo(120.0f);
    EXPECT_EQ(fDelay.fControlValue, 1.0f) << "the copy does not follow the tempo";
    EXPECT_TRUE(copy.TempoSyncEnabled());
}

TEST_F(PropertyTest, ATempoMessageWithoutATempoIsRefused)
{
    AEffectProperty delay(&fDelay);
    // The tempo message carries an int instead of a float, and the listener is expected to throw
    // with this text rather than read it.
    AListener::MessageInfo info{kMsgTempo, AEnvelope(new AIntMessage(120))};
    try
    {
        delay.ListenerMessage(info);
        FAIL() << "no exception";
    }
    catch (const AImplementationException& error)
    {
        EXPECT_TRUE(std::string(error.what()).find("Envelope did not contain requested type.") != std::string::npos)
            << error.what();
    }
    // Other messages are ignored.
    AListener::MessageInfo other{kMsgBeat, AEnvelope(new AIntMessage(1))};
    EXPECT_NO_THROW(delay.ListenerMessage(other));
}

TEST_F(PropertyTest, TheSyncPropertyChoosesTheQuantization)
{
    AEffectProperty delay(&fDelay);
    // The sync property fronts the delay's quantization as an integer from 0 to 8 and is not
    // itself syncable.
    ATempoSyncProperty sync(&delay);
    EXPECT_EQ(sync.GetName(), "Sync");
    EXPECT_EQ(sync.GetMinimumLimit(), 0.0f);
    EXPECT_EQ(sync.GetMaximumLimit(), 8.0f);
    EXPECT_TRUE(sync.IsInteger());
    EXPECT_FALSE(sync.IsToggle());
    EXPECT_FALSE(sync.IsTempoSyncable());
    // A set value loses its fraction and is held to 0 through 8; zero turns the delay's sync off
    // and any other value turns it on.
    for (const auto& [set, chosen] : {std::pair{8.7f, 8}, {9.0f, 8}, {2.9f, 2}, {-0.5f, 0}, {100.0f, 8}})
    {
        sync.SetValue(set);
        EXPECT_EQ(delay.Quantization(), chosen) << set;
        EXPECT_EQ(sync.GetValue(), static_cast<float>(chosen)) << set;
        EXPECT_EQ(delay.TempoSyncEnabled(), chosen != 0) << set;
    }
    sync.SetValue(2.0f);
    // Sync passes through to the delay: at 60 a beat is 1000 ms, halved by quantization 2 to 500.
    sync.Sync(60.0f);
    EXPECT_FLOAT_EQ(fDelay.fControlValue, 500.0f);
    // The copy must report the same quantization, 2.
    ATempoSyncProperty copy(sync);
    EXPECT_EQ(copy.GetValue(), 2.0f);
}
