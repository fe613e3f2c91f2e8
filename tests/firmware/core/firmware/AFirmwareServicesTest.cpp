/*
 * Tests the static hook through which code reaches the firmware object. Install picks one
 * AFirmwareServices, and Post, Wait, Realtime, Note, SendMidiClock and FollowExternalTempo forward
 * to the installed one's AddEvent, OpenWaitScreen, HandleRealtimeEvent, ShowNote, SendClock and
 * SlaveToExternalTempo. RecordingServices takes the firmware object's place and records each call.
 * The fixture reinstalls the firmware object after every test, so tests do not depend on their
 * order. With nothing installed, the calls report failure, and event payloads are still freed,
 * which CountingFloatMessage shows through its destructor.
 */
#include "firmware/core/events/AFirmwareServices.h"

#include "base/messages/AFloatMessage.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/modes/system/ASystemSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    // Counts destroyed CountingFloatMessage payloads; each test that checks it sets it to zero
    // first.
    int gFreed = 0;

    class CountingFloatMessage : public AFloatMessage
    {
    public:
        CountingFloatMessage() : AFloatMessage(120.0f) {}
        // Counting here lets a test see that a dropped event still had its payload deleted.
        ~CountingFloatMessage() override { ++gFreed; }
    };

    // Records what reaches it, in place of the firmware object.
    class RecordingServices : public AFirmwareServices
    {
    public:
        // Nothing will take the event from a queue, so the payload is freed here, right after its
        // type is recorded.
        bool AddEvent(const AFirmwareEvent& event) override
        {
            fPosted.push_back(event.Type());
            AFirmwareEvent::DeallocateData(event);
            return true;
        }
        bool OpenWaitScreen(const std::string& message, int eventType) override
        {
            fWaits.push_back(message + "/" + std::to_string(eventType));
            return true;
        }
        void HandleRealtimeEvent(const AFirmwareEvent& event) override
        {
            fOffered.push_back(event.Type());
            AFirmwareEvent::DeallocateData(event);
        }
        bool ShowNote(const std::string& note) override
        {
            fNotes.push_back(note);
            return true;
        }
        void SlaveToExternalTempo(bool on) override { fSwitches.push_back(std::string("slave ") + (on ? "on" : "off")); }
        void SendClock(bool on) override { fSwitches.push_back(std::string("clock ") + (on ? "on" : "off")); }
        std::vector<FirmwareEventType> fPosted;
        std::vector<FirmwareEventType> fOffered;
        std::vector<std::string> fWaits;
        std::vector<std::string> fNotes;
        std::vector<std::string> fSwitches;
    };

    // Puts the firmware object back whatever the test did.
    class AFirmwareServicesTest : public ::testing::Test
    {
    protected:
        // Tests install a recorder or uninstall the firmware object, and this puts the firmware
        // object back either way.
        void TearDown() override { AFirmwareServices::Install(AFirmware::getInstance()); }
    };
}

TEST_F(AFirmwareServicesTest, TheFirmwareObjectInstallsItselfAndQueuesWhatIsPosted)
{
    AFirmware* firmware = AFirmware::getInstance();
    ASSERT_EQ(static_cast<AFirmwareServices*>(firmware), AFirmwareServices::Installed());
    ASSERT_FALSE(firmware->EventThreadRunning());
    // Empties the queue first, freeing each payload, so that only the event posted below can be
    // found.
    AFirmwareEvent drained(NoEventType, nullptr, 0, nullptr, kNoModifiers);
    while (firmware->TakeQueuedEvent(drained))
        AFirmwareEvent::DeallocateData(drained);

    EXPECT_TRUE(AFirmwareServices::Post(AFirmwareEvent(KitDataLoadComplete, nullptr, 0, nullptr, kNoModifiers)));
    AFirmwareEvent taken(NoEventType, nullptr, 0, nullptr, kNoModifiers);
    ASSERT_TRUE(firmware->TakeQueuedEvent(taken));
    EXPECT_EQ(KitDataLoadComplete, taken.Type());
    // A second take fails: the one Post queued exactly one event.
    EXPECT_FALSE(firmware->TakeQueuedEvent(taken));
}

TEST_F(AFirmwareServicesTest, PostsAndWaitsGoToTheInstalledOneAndOnlyItCanRemoveItself)
{
    RecordingServices recording;
    RecordingServices other;
    AFirmwareServices::Install(&recording);
    // Uninstalling an object that is not installed leaves the installed one in place.
    AFirmwareServices::Uninstall(&other);
    ASSERT_EQ(&recording, AFirmwareServices::Installed());

    EXPECT_TRUE(AFirmwareServices::Post(AFirmwareEvent(FirmwareEventType::Stop, nullptr, 0, nullptr, kNoModifiers)));
    EXPECT_TRUE(AFirmwareServices::Wait("Loading samples...", KitDataLoadComplete));
    EXPECT_EQ(std::vector<FirmwareEventType>{FirmwareEventType::Stop}, recording.fPosted);
    EXPECT_EQ(std::vector<std::string>{"Loading samples.../" + std::to_string(KitDataLoadComplete)}, recording.fWaits);
    EXPECT_TRUE(other.fPosted.empty());

    AFirmwareServices::Uninstall(&recording);
    EXPECT_EQ(nullptr, AFirmwareServices::Installed());
}

TEST_F(AFirmwareServicesTest, WithNoneInstalledAPostIsDroppedWithItsPayloadAndNoWaitOpens)
{
    // Removes the firmware object so that no receiver is installed.
    AFirmwareServices::Uninstall(AFirmware::getInstance());
    ASSERT_EQ(nullptr, AFirmwareServices::Installed());

    gFreed = 0;
    EXPECT_FALSE(AFirmwareServices::Post(AFirmwareEvent(ExternalTempo, new CountingFloatMessage, 0, nullptr, kNoModifiers)));
    // The refused post still deleted its payload: one destructor ran.
    EXPECT_EQ(1, gFreed);
    EXPECT_FALSE(AFirmwareServices::Wait("Loading samples...", KitDataLoadComplete));

    // Realtime with no receiver also frees its payload, which brings the count to two.
    AFirmwareServices::Realtime(AFirmwareEvent(ExternalTempo, new CountingFloatMessage, 0, nullptr, kNoModifiers));
    EXPECT_EQ(2, gFreed);
    EXPECT_FALSE(AFirmwareServices::Note("Settings were recovered."));
    // These return nothing to check; the test shows they can run with no receiver.
    AFirmwareServices::SendMidiClock(true);
    AFirmwareServices::FollowExternalTempo(true);
}

TEST_F(AFirmwareServicesTest, RealtimeInputsNotesAndClockSwitchesGoToTheInstalledOne)
{
    RecordingServices recording;
    AFirmwareServices::Install(&recording);

    AFirmwareServices::Realtime(AFirmwareEvent(PitchWheel, nullptr, 0, nullptr, kNoModifiers));
    EXPECT_TRUE(AFirmwareServices::Note("Settings were recovered."));
    AFirmwareServices::SendMidiClock(true);
    AFirmwareServices::FollowExternalTempo(false);

    EXPECT_EQ(std::vector<FirmwareEventType>{PitchWheel}, recording.fOffered);
    EXPECT_TRUE(recording.fPosted.empty());
    EXPECT_EQ(std::vector<std::string>{"Settings were recovered."}, recording.fNotes);
    // The switches are recorded in call order, each with its own on or off state.
    EXPECT_EQ((std::vector<std::string>{"clock on", "slave off"}), recording.fSwitches);
}

// The system settings switch the clock through the hook, not through the firmware object.
TEST_F(AFirmwareServicesTest, TheSettingsSwitchTheClockThroughTheHook)
{
    RecordingServices recording;
    AFirmwareServices::Install(&recording);

    ASystemSettings settings;
    // Each setter calls the installed hook, so the recorder sees clock on, slave on, then clock
    // off, in that order.
    settings.SetMidiClockOut(ASystemSettings::kClockOutMidiClock);
    settings.SetSlaveToExternalTempo(1);
    settings.SetMidiClockOut(ASystemSettings::kClockOutNone);
    EXPECT_EQ((std::vector<std::string>{"clock on", "slave on", "clock off"}), recording.fSwitches);
}
