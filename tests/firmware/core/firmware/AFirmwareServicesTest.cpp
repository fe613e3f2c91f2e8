#include "firmware/core/firmware/AFirmwareServices.h"

#include "base/messages/AFloatMessage.h"
#include "firmware/core/firmware/AFirmware.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    int gFreed = 0;

    class CountingFloatMessage : public AFloatMessage
    {
    public:
        CountingFloatMessage() : AFloatMessage(120.0f) {}
        ~CountingFloatMessage() override { ++gFreed; }
    };

    // Records what reaches it, in place of the firmware object.
    class RecordingServices : public AFirmwareServices
    {
    public:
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
        std::vector<FirmwareEventType> fPosted;
        std::vector<std::string> fWaits;
    };

    // Puts the firmware object back whatever the test did.
    class AFirmwareServicesTest : public ::testing::Test
    {
    protected:
        void TearDown() override { AFirmwareServices::Install(AFirmware::getInstance()); }
    };
}

TEST_F(AFirmwareServicesTest, TheFirmwareObjectInstallsItselfAndQueuesWhatIsPosted)
{
    AFirmware* firmware = AFirmware::getInstance();
    ASSERT_EQ(static_cast<AFirmwareServices*>(firmware), AFirmwareServices::Installed());
    ASSERT_FALSE(firmware->EventThreadRunning());
    AFirmwareEvent drained(NoEventType, nullptr, 0, nullptr, kNoModifiers);
    while (firmware->TakeQueuedEvent(drained))
        AFirmwareEvent::DeallocateData(drained);

    EXPECT_TRUE(AFirmwareServices::Post(AFirmwareEvent(KitDataLoadComplete, nullptr, 0, nullptr, kNoModifiers)));
    AFirmwareEvent taken(NoEventType, nullptr, 0, nullptr, kNoModifiers);
    ASSERT_TRUE(firmware->TakeQueuedEvent(taken));
    EXPECT_EQ(KitDataLoadComplete, taken.Type());
    EXPECT_FALSE(firmware->TakeQueuedEvent(taken));
}

TEST_F(AFirmwareServicesTest, PostsAndWaitsGoToTheInstalledOneAndOnlyItCanRemoveItself)
{
    RecordingServices recording;
    RecordingServices other;
    AFirmwareServices::Install(&recording);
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
    AFirmwareServices::Uninstall(AFirmware::getInstance());
    ASSERT_EQ(nullptr, AFirmwareServices::Installed());

    gFreed = 0;
    EXPECT_FALSE(AFirmwareServices::Post(AFirmwareEvent(ExternalTempo, new CountingFloatMessage, 0, nullptr, kNoModifiers)));
    EXPECT_EQ(1, gFreed);
    EXPECT_FALSE(AFirmwareServices::Wait("Loading samples...", KitDataLoadComplete));
}
