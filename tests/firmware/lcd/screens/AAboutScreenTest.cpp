/*
 * Tests the about screen on top of the storage fixture. It checks the layout of the version,
 * storage and credits areas, the storage lines as card stores appear, the size formatter, the
 * timed credit scroll and the data wheel, and which function key closes the screen. Open shows the
 * screen through AAboutScreen::ShowAbout and draws it once before any check. TearDown ends every
 * about screen still on top and drains the firmware's event queue before the store fixture tears
 * down, so neither a screen nor a queued event carries into the next test.
 */
#include "firmware/lcd/screens/AAboutScreen.h"

#include "../../storage/StoreFixture.h"
#include "firmware/core/firmware/About.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/core/events/AFirmwareEvent.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/screens/AScreenManager.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
class AAboutScreenTest : public StoreTest::StoreFixture
{
protected:
    void TearDown() override
    {
        // Keeps ending screens until the top one is no longer an about screen. The pending events
        // are then handled until none are left.
        while (auto* about = dynamic_cast<AAboutScreen*>(AScreenManager::Installed()->TopScreen()))
            about->End();
        while (AFirmware::getInstance()->PendingEventCount() > 0)
            AFirmware::getInstance()->HandleNextEvent();
        StoreFixture::TearDown();
    }

    // Opens the screen as system mode does and draws it once.
    AAboutScreen& Open()
    {
        Manager();
        EXPECT_TRUE(AAboutScreen::ShowAbout());
        auto* about = dynamic_cast<AAboutScreen*>(AScreenManager::Installed()->TopScreen());
        EXPECT_NE(about, nullptr);
        about->Display(fDisplay);
        return *about;
    }

    // Hands a data event to the screen as the firmware does; the screen's dialog releases it.
    static void Wheel(AAboutScreen& about, FirmwareEventType type, float position, float delta)
    {
        about.HandleEvent(AFirmwareEvent(type, new DataInfo(position, delta), 0, nullptr, kNoModifiers));
    }

    ADisplay fDisplay;
};

TEST_F(AAboutScreenTest, LaysOutVersionStorageAndCredits)
{
    AAboutScreen& about = Open();
    EXPECT_EQ(about.VersionPanel().Bounds(), ARect(0, 29, 500, 50));
    EXPECT_EQ(about.VersionLine().Bounds(), ARect(4, 31, 492, 27));
    EXPECT_EQ(about.MakerLine().Bounds(), ARect(4, 58, 496, 19));
    // The storage values form two columns, at x 40 and x 291, in 19-pixel rows starting at y 79.
    // The USB line spans both columns at 460 wide.
    EXPECT_EQ(about.StorageValueBounds(AAboutScreen::kStorageRam), ARect(40, 79, 210, 19));
    EXPECT_EQ(about.StorageValueBounds(AAboutScreen::kStorageUser), ARect(291, 79, 210, 19));
    EXPECT_EQ(about.StorageValueBounds(AAboutScreen::kStorageSd1), ARect(40, 98, 210, 19));
    EXPECT_EQ(about.StorageValueBounds(AAboutScreen::kStorageSd2), ARect(291, 98, 210, 19));
    EXPECT_EQ(about.StorageValueBounds(AAboutScreen::kStorageUsb), ARect(40, 117, 460, 19));
    EXPECT_EQ(about.CreditsWindow(), ARect(8, 144, 484, 52));
    // The product name is followed by About::Version().
    EXPECT_EQ(about.VersionLine().Text(), std::string("Tandor ") + About::Version());
    EXPECT_EQ(about.Header().Title().Text(), " ABOUT TANDOR");
    EXPECT_FALSE(about.Header().LocationWidget().LocationNameIsVisible());
    EXPECT_EQ(about.Header().Location().GetId(), AHardwareFileManager::kApplicationDataFilesystemId);
}

TEST_F(AAboutScreenTest, StorageLinesShowSizeAndFreeSpaceOfWhatIsThere)
{
    AAboutScreen& about = Open();
    EXPECT_EQ(about.StorageText(AAboutScreen::kStorageRam), "256MB");
    // Matches a number with an optional unit letter, followed by the free amount in parentheses,
    // such as "15G (3.2G free)".
    const std::regex amounts("[0-9.]+[KMGTPE]? \\([0-9.]+[KMGTPE]? free\\)");
    EXPECT_TRUE(std::regex_match(about.StorageText(AAboutScreen::kStorageUser), amounts))
        << about.StorageText(AAboutScreen::kStorageUser);
    // A store that is absent shows "<empty>".
    EXPECT_EQ(about.StorageText(AAboutScreen::kStorageSd1), "<empty>");
    EXPECT_EQ(about.StorageText(AAboutScreen::kStorageUsb), "<empty>");

    // A card store appears: the screen reads the amounts again when it next handles an event.
    MountCard("card1", "card-one");
    // A Redraw event with no data is enough to make the screen read the amounts again.
    about.HandleEvent(AFirmwareEvent(Redraw, nullptr, 0, nullptr, kNoModifiers));
    EXPECT_TRUE(std::regex_match(about.StorageText(AAboutScreen::kStorageSd1), amounts))
        << about.StorageText(AAboutScreen::kStorageSd1);
    EXPECT_EQ(about.StorageText(AAboutScreen::kStorageSd2), "<empty>");

    // Index 7 is beyond the five storage lines used above. The test only requires the call to
    // return.
    about.SetStorageText(static_cast<AAboutScreen::Storage>(7), "ignored");
}

TEST(AAboutScreenSizes, ReadLikeDiskFree)
{
    // Below 1024 the byte count is printed as it is. Above that, a value under 10 units gets one
    // decimal place and larger values get none. So 9.99M is shown as 10M and 10.5G as 11G.
    const unsigned long long k = 1024;
    const std::vector<std::pair<unsigned long long, std::string>> cases = {
        {0, "0"},
        {1023, "1023"},
        {k, "1.0K"},
        {k + k / 2, "1.5K"},
        {10 * k, "10K"},
        {k * k * 9 + k * k * 99 / 100, "10M"},
        {k * k * k * 21 / 2, "11G"},
        {k * k * k * k * 2, "2.0T"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AAboutScreen::HumanReadableSize(c.first), c.second) << c.first;
}

TEST_F(AAboutScreenTest, CreditsPauseThenScrollAndFollowTheDataWheel)
{
    AAboutScreen& about = Open();
    // The maximum depends on the credits text, so only a lower bound is checked.
    const int maximum = about.MaximumTextScroll();
    ASSERT_GT(maximum, 10);
    EXPECT_EQ(about.TextScroll(), 0);
    EXPECT_TRUE(about.Waiting());

    // A tick with a large elapsed time ends the pause without moving the text. The extra ticks
    // with 0 elapsed show that scrolling stops at the maximum.
    about.PortTimerFired(5000);  // the pause ends
    EXPECT_FALSE(about.Waiting());
    EXPECT_EQ(about.TextScroll(), 0);
    for (int i = 0; i < maximum + 5; ++i)
        about.PortTimerFired(0);
    EXPECT_EQ(about.TextScroll(), maximum);

    // Data sets an absolute position, where 1.0 maps to 0.999 of the maximum, truncated, and
    // starts the pause again. Negative positions clamp to 0.
    Wheel(about, Data, 1.0f, 0.0f);
    EXPECT_EQ(about.TextScroll(), static_cast<int>(static_cast<float>(maximum) * 0.999f));
    EXPECT_TRUE(about.Waiting());
    Wheel(about, Data, 0.0f, 0.0f);
    EXPECT_EQ(about.TextScroll(), 0);
    Wheel(about, Data, -3.0f, 0.0f);
    EXPECT_EQ(about.TextScroll(), 0);
    // With DataStep, a delta of 1 moves 14, a delta of 0.5 moves nothing, and -2 clamps at 0.
    Wheel(about, DataStep, 0.0f, 1.0f);
    EXPECT_EQ(about.TextScroll(), 14);
    Wheel(about, DataStep, 0.0f, 0.5f);
    EXPECT_EQ(about.TextScroll(), 14);
    Wheel(about, DataStep, 0.0f, -2.0f);
    EXPECT_EQ(about.TextScroll(), 0);
    about.Display(fDisplay);
}

TEST_F(AAboutScreenTest, OnlyF4Closes)
{
    AAboutScreen& about = Open();
    // Keys 0 to 2 are consumed, since HandleEvent returns true, but the screen stays up.
    for (int key : {0, 1, 2})
        EXPECT_TRUE(about.HandleEvent(AFirmwareEvent(FunctionButton, AFirmwareEvent::IntData(key), 0, nullptr,
                                                     kNoModifiers)));
    EXPECT_EQ(AScreenManager::Installed()->TopScreen(), &about);
    EXPECT_TRUE(about.HandleEvent(AFirmwareEvent(FunctionButton, AFirmwareEvent::IntData(3), 0, nullptr, kNoModifiers)));
    EXPECT_EQ(dynamic_cast<AAboutScreen*>(AScreenManager::Installed()->TopScreen()), nullptr);
}
}
