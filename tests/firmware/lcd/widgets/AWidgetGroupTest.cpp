/*
 * Checks AWidgetGroup, which holds widgets by pointer and applies one operation to every member.
 * Membership answers whether a widget was already present and never adds a duplicate. SelectWidget
 * selects at most one member but marks them all dirty, while Draw and SetVisible pass straight
 * through to each member.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/widgets/AWidgetGroup.h"

using WidgetTest::AllOf;
using WidgetTest::DirtyRectRecorder;

TEST(AWidgetGroup, AddWidgetAnswersWhetherItWasAlreadyAMember)
{
    AScreenRect a;
    AScreenRect b;
    AWidgetGroup group;
    // AddWidget answers true only when the widget was already a member, so a first add gives false
    // and the repeated add does not grow the group.
    EXPECT_FALSE(group.AddWidget(&a));
    EXPECT_TRUE(group.AddWidget(&a));
    EXPECT_FALSE(group.AddWidget(&b));
    EXPECT_EQ(group.Size(), 2);
    group.RemoveWidget(&a);
    EXPECT_EQ(group.Size(), 1);
    // Once removed, the widget counts as new again.
    EXPECT_FALSE(group.AddWidget(&a));
}

TEST(AWidgetGroup, SelectWidgetSelectsOneAndMarksEveryMemberDirty)
{
    AScreenRect a(ARect(0, 0, 5, 5), nullptr, kDisplayColorRed);
    AScreenRect b(ARect(10, 0, 5, 5), nullptr, kDisplayColorRed);
    AScreenRect c(ARect(20, 0, 5, 5), nullptr, kDisplayColorRed);
    AWidgetGroup group;
    group.AddWidget(&a);
    group.AddWidget(&b);
    group.AddWidget(&c);

    DirtyRectRecorder recorder;
    group.SelectWidget(&b);
    EXPECT_FALSE(a.Selected());
    EXPECT_TRUE(b.Selected());
    EXPECT_FALSE(c.Selected());
    // Every member is marked dirty, in the order added, and not just the newly selected one, so a
    // previously selected member is redrawn too.
    EXPECT_EQ(recorder.fRects, (std::vector<ARect>{a.Bounds(), b.Bounds(), c.Bounds()}));

    // nullptr clears the selection on every member.
    group.SelectWidget(nullptr);
    EXPECT_FALSE(a.Selected());
    EXPECT_FALSE(b.Selected());
    EXPECT_FALSE(c.Selected());
}

TEST(AWidgetGroup, DrawsAndShowsItsMembersTogether)
{
    ADisplay display;
    AScreenRect a(ARect(0, 0, 5, 5), nullptr, kDisplayColorRed);
    AScreenRect b(ARect(10, 0, 5, 5), nullptr, kDisplayColorGreen);
    AWidgetGroup group;
    group.AddWidget(&a);
    group.AddWidget(&b);

    // A single Draw paints each member in its own colour.
    group.Draw(display);
    EXPECT_TRUE(AllOf(display, a.Bounds(), kDisplayColorRed));
    EXPECT_TRUE(AllOf(display, b.Bounds(), kDisplayColorGreen));

    group.SetVisible(false);
    EXPECT_FALSE(a.IsVisible());
    EXPECT_FALSE(b.IsVisible());
    group.SetVisible(true);
    EXPECT_TRUE(a.IsVisible());
}
