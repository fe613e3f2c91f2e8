/*
 * Checks the header bar that the mixin builds across the top of a 500 by 240 screen. It covers
 * where the location selector, title, indicator lights and battery and mode icons sit, how hiding
 * the location name widens the title, and how selection moves between location and title. It also
 * covers how broadcast battery, overload and MIDI messages change the bar. Those broadcasts make
 * the header post Redraw events to the shared firmware queue, which the fixture empties when each
 * test ends.
 */
#include "firmware/lcd/widgets/AScreenHeaderMixin.h"

#include "base/messages/ABroadcaster.h"
#include "firmware/core/firmware/AFirmware.h"
#include "base/messages/AFloatMessage.h"
#include "base/errors/AImplementationException.h"
#include "base/messages/AIntMessage.h"
#include "firmware/lcd/display/ADisplay.h"

#include <gtest/gtest.h>

namespace
{
// Takes the Redraw events the header posts off the firmware's queue.
void DrainEvents()
{
    while (AFirmware::getInstance()->PendingEventCount() > 0)
        AFirmware::getInstance()->HandleNextEvent();
}

class AScreenHeaderTest : public testing::Test
{
protected:
    // Emptying the shared queue at the end of each test means no test starts with the previous
    // test's Redraw events still pending.
    ~AScreenHeaderTest() override { DrainEvents(); }

    AScreenWidget fScreen{ARect(0, 0, 500, 240)};
    // The mixin takes the screen width and the parent and owns the header. fHeader refers into the
    // mixin, so it must stay declared after fMixin for the reference to bind to a constructed
    // object.
    AScreenHeaderMixin fMixin{500, &fScreen};
    AScreenHeader& fHeader = fMixin.Header();
};

TEST_F(AScreenHeaderTest, LaysTheBarOut)
{
    EXPECT_EQ(fHeader.Bounds(), ARect(0, 0, 500, 29));
    EXPECT_EQ(fHeader.LocationWidget().Bounds(), ARect(0, 0, 94, 29));
    EXPECT_EQ(fHeader.Title().Bounds(), ARect(96, 0, 360, 29));
    // The four indicators share one 14 pixel slot at x 456, and the mode icon takes the last 29
    // pixels of the 500.
    EXPECT_EQ(fHeader.OverloadLight().Bounds(), ARect(456, 0, 14, 29));
    EXPECT_EQ(fHeader.MidiLight().Bounds(), ARect(456, 0, 14, 29));
    EXPECT_EQ(fHeader.BatteryIcon().Bounds(), ARect(456, 0, 14, 29));
    EXPECT_EQ(fHeader.BusyLight().Bounds(), ARect(456, 0, 14, 29));
    EXPECT_EQ(fHeader.ModeIcon().Bounds(), ARect(471, 0, 29, 29));
    EXPECT_EQ(fHeader.Title().Text(), "no title");
    EXPECT_EQ(fHeader.MidiLight().LightTime(), 125u);
    EXPECT_EQ(fHeader.OverloadLight().LightTime(), 1000u);
    EXPECT_EQ(fHeader.Parent(), &fScreen);

    fMixin.SetTitle("KIT");
    fMixin.SetHeaderModeIcon(AScreenHeader::kKitModeIconId);
    EXPECT_EQ(fHeader.Title().Text(), "KIT");
    EXPECT_EQ(fHeader.ModeIcon().ImageName(), "KitMode");
    fHeader.SetTitleIdentifier(-7);
    EXPECT_EQ(fHeader.TitleIndentifier(), -7);

    const AFilesystem store("s", "Store", AFilesystem::MountInfo(), "");
    fMixin.SetHeaderLocation(store);
    EXPECT_EQ(fMixin.HeaderLocation(), store);
}

TEST_F(AScreenHeaderTest, HidingTheLocationNameWidensTheTitle)
{
    fHeader.ShowLocation(false);
    // With the name hidden, the title starts at 34, just right of the icon, and grows wider.
    EXPECT_EQ(fHeader.Title().Bounds(), ARect(34, 0, 418, 29));
    fHeader.ShowLocation(true);
    EXPECT_EQ(fHeader.Title().Bounds(), ARect(94, 0, 356, 29));  // 2 pixels go with every call
    EXPECT_EQ(fHeader.TitleWidth(), 356);
}

TEST_F(AScreenHeaderTest, SelectionMovesBetweenLocationAndTitle)
{
    // Selecting either the location or the title deselects the other, and deselecting the location
    // leaves neither selected.
    fHeader.SelectLocation(true);
    EXPECT_TRUE(fHeader.LocationWidget().Selected());
    EXPECT_FALSE(fHeader.Title().Selected());
    fHeader.SelectTitle(true);
    EXPECT_FALSE(fHeader.LocationWidget().Selected());
    EXPECT_TRUE(fHeader.Title().Selected());
    fHeader.SelectLocation(false);
    EXPECT_FALSE(fHeader.LocationWidget().Selected());
    EXPECT_FALSE(fHeader.Title().Selected());
}

TEST_F(AScreenHeaderTest, BatteryLevelsChooseTheIcon)
{
    // Levels fall into bands of 25: 76 to 100 is full, 51 to 75 is "75", 26 to 50 is half and 0 to
    // 25 is low. Values outside 0 to 100 give an empty icon name.
    const std::vector<std::pair<int, std::string>> cases = {
        {100, "full battery"}, {76, "full battery"}, {75, "75 battery"}, {51, "75 battery"}, {50, "half battery"},
        {26, "half battery"}, {25, "low battery"},   {0, "low battery"}, {101, ""},          {-1, ""},
    };
    for (const auto& c : cases)
    {
        const size_t queued = AFirmware::getInstance()->PendingEventCount();
        ABroadcaster::BroadcastMessage(kMsgBatteryLevel, AEnvelope(new AIntMessage(c.first)));
        EXPECT_EQ(fHeader.BatteryIcon().ImageName(), c.second) << c.first;
        // Each broadcast queues exactly one more event, even when the icon name is cleared.
        EXPECT_EQ(AFirmware::getInstance()->PendingEventCount(), queued + 1);  // a Redraw
    }
    fHeader.ShowBatteryWarning(80);
    fHeader.PortTimerFired(5000);
    EXPECT_EQ(fHeader.BatteryIcon().ImageName(), "");

    // A battery message that is not an integer message makes the broadcast throw
    // AImplementationException.
    EXPECT_THROW(ABroadcaster::BroadcastMessage(kMsgBatteryLevel, AEnvelope(new AFloatMessage(0.5f))),
                 AImplementationException);
}

TEST_F(AScreenHeaderTest, ALitOverloadLightHidesTheOtherIndicators)
{
    ADisplay display;
    fHeader.Draw(display);
    // After the first draw, the MIDI light is clean.
    EXPECT_FALSE(fHeader.MidiLight().IsDirty());

    // An overload value of -1 still lights the overload light.
    ABroadcaster::BroadcastMessage(kMsgEngineOverload, AEnvelope(new AIntMessage(-1)));
    ABroadcaster::BroadcastMessage(kMsgMidiInputActivity, AEnvelope());
    ASSERT_TRUE(fHeader.OverloadLight().IsOn());
    ASSERT_TRUE(fHeader.MidiLight().IsOn());
    // While the overload light is on, the header draws the overload light and skips the MIDI
    // light, which stays dirty.
    fHeader.Draw(display);
    EXPECT_FALSE(fHeader.OverloadLight().IsDirty());
    EXPECT_TRUE(fHeader.MidiLight().IsDirty());  // not drawn
}
}
