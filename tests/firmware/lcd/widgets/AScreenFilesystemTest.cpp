/*
 * Checks the location selector at the left of the header bar. It covers what the selector shows
 * before and after a filesystem is chosen, and how Next and Previous cycle through "All" and the
 * stores mounted by the fixture's manager. It also checks how hiding the name shrinks the hit area
 * and moves a title rectangle passed in by reference. Each test gets its own 94 by 29 pixel
 * selector, with no parent, from the fixture.
 */
#include "firmware/lcd/widgets/AScreenFilesystem.h"

#include "../../storage/StoreFixture.h"

#include <gtest/gtest.h>

namespace
{
class AScreenFilesystemTest : public StoreTest::StoreFixture
{
protected:
    // Gives "All" when no single filesystem is chosen, otherwise the chosen filesystem's
    // identifier and shown name joined by a slash, for example "n/NM".
    std::string Shown() const
    {
        return fSelector.AllSelected() ? "All" : fSelector.Selection().GetId() + "/" + fSelector.LocationName().Text();
    }

    // The 94 pixel width splits into a 34 pixel icon area and a 60 pixel name area, as the first
    // test checks.
    AScreenFilesystem fSelector{ARect(0, 0, 94, 29), nullptr};
};

TEST_F(AScreenFilesystemTest, StartsOnAllAndShowsShortOrFullNames)
{
    EXPECT_TRUE(fSelector.AllSelected());
    EXPECT_EQ(fSelector.LocationName().Text(), "All");
    // The icon takes the left 34 pixels, and the name fills the remaining 60 of the 94.
    EXPECT_EQ(fSelector.IconBounds(), ARect(0, 0, 34, 29));
    EXPECT_EQ(fSelector.LocationName().Bounds(), ARect(34, 0, 60, 29));

    AFilesystem named("n", "Named", AFilesystem::MountInfo(), "");
    fSelector.Select(named);
    EXPECT_EQ(fSelector.LocationName().Text(), "Named");
    // Once a short name is set, selecting the filesystem again shows the short name instead of the
    // full one.
    named.SetShortName("NM");
    fSelector.Select(named);
    EXPECT_EQ(fSelector.LocationName().Text(), "NM");
    EXPECT_FALSE(fSelector.AllSelected());
}

TEST_F(AScreenFilesystemTest, StepsOverAllAndEveryStoreButTheFirst)
{
    // With its default argument the manager holds the factory store and the user store. The two
    // mounted cards bring the count to four, in the order given below.
    Manager();
    MountCard("card1", "c-card");
    MountCard("usb", "d-usb");
    // In identifier order: the factory store (never offered), c-card, d-usb, the user store.
    const std::string user = AHardwareFileManager::kWritableFilesystemId;
    // The range's upper bound equals the four stores, although only three of them can be stepped
    // to.
    EXPECT_EQ(fSelector.Range().fUpper, 4);

    std::vector<std::string> forward;
    // Five steps from All wrap once: the three offered stores, then All, then the first offered
    // store again.
    for (int i = 0; i < 5; ++i)
    {
        fSelector.Next();
        forward.push_back(fSelector.AllSelected() ? "All" : fSelector.Selection().GetId());
    }
    EXPECT_EQ(forward, (std::vector<std::string>{"c-card", "d-usb", user, "All", "c-card"}));

    fSelector.Select(fSelector.AllFilesystems());
    std::vector<std::string> backward;
    for (int i = 0; i < 5; ++i)
    {
        // Previous from All goes to the last store, then walks back and wraps the same way.
        fSelector.Previous();
        backward.push_back(fSelector.AllSelected() ? "All" : fSelector.Selection().GetId());
    }
    EXPECT_EQ(backward, (std::vector<std::string>{user, "d-usb", "c-card", "All", user}));

    // The first store, chosen directly, steps to "All" either way.
    fSelector.Select(FactoryStore());
    fSelector.Next();
    EXPECT_TRUE(fSelector.AllSelected());
    fSelector.Select(FactoryStore());
    fSelector.Previous();
    EXPECT_TRUE(fSelector.AllSelected());
}

TEST_F(AScreenFilesystemTest, OneStoreLeavesAllSelected)
{
    Manager(false);  // only the factory store
    // With only the factory store, which is never offered, there is nothing to step to in either
    // direction.
    fSelector.Next();
    EXPECT_TRUE(fSelector.AllSelected());
    fSelector.Previous();
    EXPECT_TRUE(fSelector.AllSelected());
}

TEST_F(AScreenFilesystemTest, HidingTheNameShrinksTheHitAreaAndGivesTheTitleRoom)
{
    // The title starts two pixels right of the selector's 94 pixel edge, and ShowLocationName
    // moves its left edge in place.
    ARect title(96, 0, 360, 29);
    const int width = title.Width();
    fSelector.ShowLocationName(false, title);
    EXPECT_FALSE(fSelector.LocationNameIsVisible());
    // Hiding the name moves the title's left edge to the icon's right edge at 34.
    EXPECT_EQ(title.Left(), 34);
    // The hidden name area at x 60 no longer hits the selector, while the icon area at x 10 still
    // does.
    EXPECT_EQ(fSelector.ScreenWidgetAtPoint(APoint(60, 10)), nullptr);
    EXPECT_EQ(fSelector.ScreenWidgetAtPoint(APoint(10, 10)), &fSelector);
    // Showing the name again keeps the title's width but puts its left edge at 94, the selector's
    // right edge, rather than back at 96.
    fSelector.ShowLocationName(true, title);
    EXPECT_EQ(title.Width(), width);
    EXPECT_EQ(title.Left(), 94);
    EXPECT_EQ(fSelector.ScreenWidgetAtPoint(APoint(60, 10)), &fSelector);
}
}
