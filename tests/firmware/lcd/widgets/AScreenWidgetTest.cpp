/*
 * Tests for the AScreenWidget base class and AScreenRect. They cover defaults, which setters mark
 * a widget dirty and broadcast its bounds, hit testing, and child-list bookkeeping under add,
 * remove, move and destruction. They also cover identifier search, copying, and the base drawing
 * of erase, frame, selection and 3D edges. DirtyRectRecorder collects every rectangle broadcast
 * while it exists, and AllOf, IsColour and CountOf inspect an ADisplay's pixels after drawing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/widgets/AScreenWidget.h"

using WidgetTest::AllOf;
using WidgetTest::CountOf;
using WidgetTest::DirtyRectRecorder;
using WidgetTest::IsColour;

namespace
{
    // A widget whose Draw clears the flag, and which counts ParentBoundsChanged calls.
    class TestWidget : public AScreenWidget
    {
    public:
        explicit TestWidget(const ARect& bounds, AScreenWidget* parent = nullptr) : AScreenWidget(bounds, parent) {}

        // Runs the base drawing and then clears the flag, acting like a concrete widget, because
        // the base Draw leaves the widget dirty.
        void Draw(ADisplay& display) override
        {
            AScreenWidget::Draw(display);
            ClearDirty();
        }
        // Only counts the notification, so tests can check that each child was told exactly once.
        void ParentBoundsChanged() override { ++fParentBoundsChanges; }

        // Number of ParentBoundsChanged calls received so far.
        int fParentBoundsChanges = 0;
    };

    // Same helper as in the text tests: the child range as a comparable vector.
    std::vector<AScreenWidget*> Children(const AScreenWidget& w)
    {
        return std::vector<AScreenWidget*>(w.ChildrenStart(), w.ChildrenEnd());
    }
}

TEST(AScreenWidget, NoIdentifierIsNegativeBitPattern)
{
    // The constant is checked three ways: as a 32-bit pattern, as the equal decimal value, and as
    // negative.
    EXPECT_EQ(AScreenWidget::kNoIdentifier, static_cast<int32_t>(0xEFFFFFFFu));
    EXPECT_EQ(AScreenWidget::kNoIdentifier, -268435457);
    EXPECT_LT(AScreenWidget::kNoIdentifier, 0);
}

TEST(AScreenWidget, NewWidgetHasDefaultsIsDirtyAndBroadcastsItsBounds)
{
    DirtyRectRecorder recorder;
    AScreenWidget parent(ARect(0, 0, 100, 100));
    // Clearing after the parent is built keeps only what constructing the child broadcasts. Every
    // recorded rectangle must be the child's bounds, at least once.
    recorder.Clear();
    AScreenWidget w(ARect(5, 6, 7, 8), &parent);

    EXPECT_TRUE(w.IsDirty());
    EXPECT_GE(recorder.CountOf(ARect(5, 6, 7, 8)), 1);
    EXPECT_EQ(recorder.Count(), recorder.CountOf(ARect(5, 6, 7, 8)));
    EXPECT_EQ(w.Parent(), &parent);
    EXPECT_EQ(Children(parent), std::vector<AScreenWidget*>{&w});
    EXPECT_EQ(w.Identifier(), AScreenWidget::kNoIdentifier);
    EXPECT_FALSE(w.ShouldErase());
    EXPECT_TRUE(w.Enabled());
    EXPECT_FALSE(w.Selected());
    EXPECT_FALSE(w.Framed());
    EXPECT_EQ(w.FrameLineWidth(), 1);
    EXPECT_FALSE(w.Has3dLook());
    EXPECT_TRUE(w.IsVisible());
    EXPECT_EQ(w.Color(), kDisplayColorNavy);
    EXPECT_EQ(w.EraseColor(), kDisplayColorBlack);
    EXPECT_EQ(w.FrameColor(), kDisplayColorNavy);
    EXPECT_EQ(w.SelectionColor(), kDisplayColorWhite);
    EXPECT_EQ(w.TextColor(), kDisplayColorWhite);
    EXPECT_EQ(w.ChildCount(), 0);
}

TEST(AScreenWidget, SettersMarkDirtyAndBroadcastOnlyWhereTheyShould)
{
    struct Case
    {
        const char* name;
        std::function<void(AScreenWidget&)> set;
        bool marksDirty;
    };
    // Setters whose flag is true dirty the widget and broadcast its bounds exactly once, even when
    // nothing changes, as with SetBounds to the same rect or SetColor to the same colour. The rest
    // do neither, Frame included.
    const std::vector<Case> cases = {
        {"SetBounds", [](AScreenWidget& w) { w.SetBounds(w.Bounds()); }, true},
        {"Select", [](AScreenWidget& w) { w.Select(false); }, true},
        {"SetVisible", [](AScreenWidget& w) { w.SetVisible(true); }, true},
        {"SetColor (unchanged)", [](AScreenWidget& w) { w.SetColor(w.Color()); }, true},
        {"SetEraseColor", [](AScreenWidget& w) { w.SetEraseColor(kDisplayColorRed); }, true},
        {"SetFrameColor", [](AScreenWidget& w) { w.SetFrameColor(kDisplayColorRed); }, true},
        {"SetSelectionColor", [](AScreenWidget& w) { w.SetSelectionColor(kDisplayColorRed); }, true},
        {"SetTextColor", [](AScreenWidget& w) { w.SetTextColor(kDisplayColorRed); }, true},
        {"SetHas3dLook", [](AScreenWidget& w) { w.SetHas3dLook(true); }, true},
        {"Enable", [](AScreenWidget& w) { w.Enable(false); }, false},
        {"SetErase", [](AScreenWidget& w) { w.SetErase(true); }, false},
        {"Frame", [](AScreenWidget& w) { w.Frame(true, 3); }, false},
        {"SetIdentifier", [](AScreenWidget& w) { w.SetIdentifier(4); }, false},
        {"SetParent", [](AScreenWidget& w) { w.SetParent(nullptr); }, false},
    };
    DirtyRectRecorder recorder;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case uses a fresh widget, cleared and with the recorder emptied, so the counts
        // reflect only that one call.
        AScreenWidget w(ARect(1, 2, 3, 4));
        w.ClearDirty();
        recorder.Clear();
        c.set(w);
        EXPECT_EQ(w.IsDirty(), c.marksDirty);
        EXPECT_EQ(recorder.Count(), c.marksDirty ? 1 : 0);
        if (c.marksDirty)
        {
            EXPECT_EQ(recorder.CountOf(ARect(1, 2, 3, 4)), 1);
        }
    }
}

TEST(AScreenWidget, SetBoundsTellsTheChildrenButDoesNotMoveThem)
{
    DirtyRectRecorder recorder;
    AScreenWidget parent(ARect(0, 0, 50, 50));
    TestWidget a(ARect(1, 1, 5, 5), &parent);
    TestWidget b(ARect(10, 10, 5, 5), &parent);
    recorder.Clear();

    // Moving the parent calls ParentBoundsChanged once on each child but leaves their bounds
    // alone. Only the parent's new rect is broadcast.
    parent.SetBounds(ARect(100, 100, 20, 20));

    EXPECT_EQ(parent.Bounds(), ARect(100, 100, 20, 20));
    EXPECT_EQ(a.fParentBoundsChanges, 1);
    EXPECT_EQ(b.fParentBoundsChanges, 1);
    EXPECT_EQ(a.Bounds(), ARect(1, 1, 5, 5));
    EXPECT_EQ(recorder.fRects, std::vector<ARect>{ARect(100, 100, 20, 20)});
}

TEST(AScreenWidget, HitTestIsOpenAtLeftAndTopAndClosedAtRightAndBottom)
{
    AScreenWidget w(ARect(10, 10, 20, 5));
    struct Case
    {
        int x, y;
        bool hit;
    };
    // For bounds (10, 10, 20, 5) a hit needs 10 < x <= 30 and 10 < y <= 15. So x 10 and y 10 miss,
    // x 30 and y 15 hit, and x 31 and y 16 miss.
    const Case cases[] = {{10, 12, false}, {11, 12, true}, {30, 12, true}, {30, 15, true},
                          {31, 12, false}, {20, 10, false}, {20, 11, true}, {20, 16, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(w.ScreenWidgetAtPoint(APoint(c.x, c.y)), c.hit ? &w : nullptr);
    }

    // Zero and negative widths never hit. For the negative one this includes (8, 12), which would
    // lie inside if the width extended leftwards from x 10.
    AScreenWidget empty(ARect(10, 10, 0, 5));
    AScreenWidget negative(ARect(10, 10, -5, 5));
    EXPECT_EQ(empty.ScreenWidgetAtPoint(APoint(10, 12)), nullptr);
    EXPECT_EQ(negative.ScreenWidgetAtPoint(APoint(8, 12)), nullptr);
}

TEST(AScreenWidget, HitTestFindsTheDeepestWidgetAndTheFirstOfOverlappingSiblings)
{
    AScreenWidget root(ARect(0, 0, 100, 100));
    AScreenWidget first(ARect(10, 10, 30, 30), &root);
    AScreenWidget second(ARect(20, 20, 30, 30), &root);
    AScreenWidget inner(ARect(30, 30, 5, 5), &second);
    AScreenWidget outside(ARect(200, 200, 10, 10), &root);

    // (25, 25) lies in both first and second, and the sibling added earlier wins.
    EXPECT_EQ(root.ScreenWidgetAtPoint(APoint(25, 25)), &first);
    // (45, 45) lies only in second, whose child inner does not cover it, so second itself is
    // returned.
    EXPECT_EQ(root.ScreenWidgetAtPoint(APoint(45, 45)), &second);
    EXPECT_EQ(second.ScreenWidgetAtPoint(APoint(32, 32)), &inner);
    // A point inside the root but in no child returns the root.
    EXPECT_EQ(root.ScreenWidgetAtPoint(APoint(5, 5)), &root);
    // A child sticking out of its parent is not hit outside the parent.
    EXPECT_EQ(root.ScreenWidgetAtPoint(APoint(205, 205)), nullptr);
    // (101, 50) is outside the root's bounds, so nothing is hit even though the root has children.
    EXPECT_EQ(root.ScreenWidgetAtPoint(APoint(101, 50)), nullptr);
}

TEST(AScreenWidget, HiddenWidgetsAreNotHitButDisabledOnesAre)
{
    AScreenWidget root(ARect(0, 0, 100, 100));
    AScreenWidget child(ARect(10, 10, 10, 10), &root);

    child.SetVisible(false);
    // A hidden child is skipped and the search falls back to its parent. A hidden root hides the
    // whole tree, and disabling a widget has no effect on hit testing.
    EXPECT_EQ(root.ScreenWidgetAtPoint(APoint(15, 15)), &root);

    child.SetVisible(true);
    root.SetVisible(false);
    EXPECT_EQ(root.ScreenWidgetAtPoint(APoint(15, 15)), nullptr);

    root.SetVisible(true);
    child.Enable(false);
    EXPECT_EQ(root.ScreenWidgetAtPoint(APoint(15, 15)), &child);
    EXPECT_TRUE(child.IsVisible());
}

TEST(AScreenWidget, AddChildCollapsesOnlyAdjacentDuplicates)
{
    AScreenWidget parent(ARect(0, 0, 10, 10));
    AScreenWidget a(ARect(0, 0, 1, 1));
    AScreenWidget b(ARect(0, 0, 1, 1));

    parent.AddChild(&a);
    // The same widget added twice in a row keeps one entry, but after a different child in
    // between, a repeat is kept.
    parent.AddChild(&a);
    EXPECT_EQ(Children(parent), (std::vector<AScreenWidget*>{&a}));
    EXPECT_EQ(a.Parent(), &parent);

    parent.AddChild(&b);
    parent.AddChild(&a);
    EXPECT_EQ(Children(parent), (std::vector<AScreenWidget*>{&a, &b, &a}));

    // RemoveChild drops only the first entry of a. Because a is still listed, its parent link
    // stays.
    parent.RemoveChild(&a);
    EXPECT_EQ(Children(parent), (std::vector<AScreenWidget*>{&b, &a}));
    EXPECT_EQ(a.Parent(), &parent);

    // Deleting a widget listed twice leaves no entry of it behind.
    {
        auto c = std::make_unique<AScreenWidget>(ARect(0, 0, 1, 1), &parent);
        parent.AddChild(&b);
        parent.AddChild(c.get());
        // c joins through its constructor and again after b, so the list is b, a, c, b, c.
        // Destroying c at the brace removes both of its entries, leaving b, a, b.
        EXPECT_EQ(parent.ChildCount(), 5);
    }
    EXPECT_EQ(Children(parent), (std::vector<AScreenWidget*>{&b, &a, &b}));
}

TEST(AScreenWidget, DestructionKeepsTheLinksConsistent)
{
    auto parent = std::make_unique<AScreenWidget>(ARect(0, 0, 10, 10));
    auto child = std::make_unique<AScreenWidget>(ARect(0, 0, 1, 1), parent.get());
    AScreenWidget survivor(ARect(0, 0, 1, 1), parent.get());

    // Destroying a child takes it out of its parent's list. Destroying the parent then clears the
    // surviving child's parent pointer.
    child.reset();
    EXPECT_EQ(Children(*parent), std::vector<AScreenWidget*>{&survivor});

    parent.reset();
    EXPECT_EQ(survivor.Parent(), nullptr);
}

TEST(AScreenWidget, AChildRemovedFromItsParentNoLongerPointsAtIt)
{
    auto parent = std::make_unique<AScreenWidget>(ARect(0, 0, 10, 10));
    AScreenWidget child(ARect(0, 0, 1, 1), parent.get());
    // Removing the only entry of the child also clears the child's link to the parent.
    parent->RemoveChild(&child);
    EXPECT_EQ(parent->ChildCount(), 0);
    EXPECT_EQ(child.Parent(), nullptr);
    parent.reset(); // must not touch the child, nor the child its dead parent later
}

TEST(AScreenWidget, AChildMovedToAnotherParentLeavesTheFormerOne)
{
    AScreenWidget first(ARect(0, 0, 10, 10));
    AScreenWidget second(ARect(0, 0, 10, 10));
    AScreenWidget child(ARect(0, 0, 1, 1), &first);
    // AddChild on a widget that already has a parent first takes it out of the former parent's
    // list.
    second.AddChild(&child);
    EXPECT_EQ(first.ChildCount(), 0);
    EXPECT_EQ(Children(second), std::vector<AScreenWidget*>{&child});
    EXPECT_EQ(child.Parent(), &second);
}

TEST(AScreenWidget, WidgetWithIdentifierSearchesDepthFirstAndIgnoresVisibility)
{
    AScreenWidget root(ARect(0, 0, 100, 100));
    AScreenWidget a(ARect(0, 0, 1, 1), &root);
    AScreenWidget a1(ARect(0, 0, 1, 1), &a);
    AScreenWidget b(ARect(0, 0, 1, 1), &root);
    root.SetIdentifier(7);
    a1.SetIdentifier(3);
    b.SetIdentifier(3);
    a.SetVisible(false);

    // The search checks the widget itself, then its children depth first in add order. So
    // identifier 3 is found in a1, under the hidden a, before b.
    EXPECT_EQ(root.WidgetWithIdentifier(7), &root);
    EXPECT_EQ(root.WidgetWithIdentifier(3), &a1);
    EXPECT_EQ(root.WidgetWithIdentifier(99), nullptr);
    a1.SetIdentifier(7);
    // Searching from a finds its descendant a1 even though root also carries 7.
    EXPECT_EQ(a.WidgetWithIdentifier(7), &a1);
    // a never got an identifier, so searching for kNoIdentifier returns it: it is the first widget
    // after root (7) in pre-order.
    EXPECT_EQ(root.WidgetWithIdentifier(AScreenWidget::kNoIdentifier), &a);
}

TEST(AScreenWidget, RedrawAllMarksTheSubtreeInPreOrder)
{
    AScreenWidget root(ARect(0, 0, 100, 100));
    TestWidget a(ARect(1, 1, 1, 1), &root);
    TestWidget a1(ARect(2, 2, 1, 1), &a);
    TestWidget b(ARect(3, 3, 1, 1), &root);
    a.ClearDirty();
    a1.ClearDirty();
    b.ClearDirty();

    DirtyRectRecorder recorder;
    // RedrawAll marks and broadcasts root, then a, then a's child a1, then b: each parent before
    // its children, with children in add order.
    root.RedrawAll();

    EXPECT_EQ(recorder.fRects,
              (std::vector<ARect>{ARect(0, 0, 100, 100), ARect(1, 1, 1, 1), ARect(2, 2, 1, 1), ARect(3, 3, 1, 1)}));
    EXPECT_TRUE(a.IsDirty());
    EXPECT_TRUE(a1.IsDirty());
    EXPECT_TRUE(b.IsDirty());
}

TEST(AScreenWidget, CopySettingsFromCopiesTheLookButNotTheState)
{
    AScreenWidget source(ARect(1, 2, 3, 4));
    source.SetErase(true);
    source.SetEraseColor(kDisplayColorRed);
    source.SetColor(kDisplayColorGold);
    source.SetFrameColor(kDisplayColorCyan);
    source.Frame(true, 2);
    source.SetSelectionColor(kDisplayColorGray);
    source.SetTextColor(kDisplayColorSilver);
    source.SetHas3dLook(true);
    source.SetIdentifier(12);
    source.Enable(false);
    source.Select(true);
    source.SetVisible(false);

    AScreenWidget target(ARect(0, 0, 1, 1));
    // Bounds, erase, colours, frame, 3D look and identifier are copied. The enabled, selected and
    // visible state is not, so target keeps its own defaults.
    target.CopySettingsFrom(source);

    EXPECT_EQ(target.Bounds(), ARect(1, 2, 3, 4));
    EXPECT_TRUE(target.ShouldErase());
    EXPECT_EQ(target.EraseColor(), kDisplayColorRed);
    EXPECT_EQ(target.Color(), kDisplayColorGold);
    EXPECT_EQ(target.FrameColor(), kDisplayColorCyan);
    EXPECT_TRUE(target.Framed());
    EXPECT_EQ(target.FrameLineWidth(), 2);
    EXPECT_EQ(target.SelectionColor(), kDisplayColorGray);
    EXPECT_EQ(target.TextColor(), kDisplayColorSilver);
    EXPECT_TRUE(target.Has3dLook());
    EXPECT_EQ(target.Identifier(), 12);
    EXPECT_TRUE(target.Enabled());
    EXPECT_FALSE(target.Selected());
    EXPECT_TRUE(target.IsVisible());
}

TEST(AScreenWidget, AssignmentJoinsTheSourcesParentAndTakesOverItsChildren)
{
    AScreenWidget parent(ARect(0, 0, 100, 100));
    AScreenWidget source(ARect(5, 5, 10, 10), &parent);
    AScreenWidget child(ARect(6, 6, 1, 1), &source);
    source.SetIdentifier(9);
    AScreenWidget target(ARect(0, 0, 1, 1));
    target.ClearDirty();

    DirtyRectRecorder recorder;
    // Assignment takes over the source's children and joins target to the source's parent, after
    // source. It also copies bounds and identifier and marks target dirty; the moved child's
    // bounds are broadcast at least once.
    target = source;

    EXPECT_EQ(target.Parent(), &parent);
    EXPECT_EQ(Children(parent), (std::vector<AScreenWidget*>{&source, &target}));
    EXPECT_EQ(Children(target), std::vector<AScreenWidget*>{&child});
    EXPECT_EQ(child.Parent(), &target);
    EXPECT_EQ(source.ChildCount(), 0);
    EXPECT_EQ(target.Bounds(), ARect(5, 5, 10, 10));
    EXPECT_EQ(target.Identifier(), 9);
    EXPECT_TRUE(target.IsDirty());
    EXPECT_GE(recorder.CountOf(ARect(6, 6, 1, 1)), 1);

    // Copy construction likewise joins the parent and takes the child over, so the child now
    // points at copy.
    AScreenWidget copy(target);
    EXPECT_EQ(copy.Parent(), &parent);
    EXPECT_EQ(copy.Bounds(), ARect(5, 5, 10, 10));
    EXPECT_EQ(child.Parent(), &copy);
}

TEST(AScreenWidget, DrawPaintsEraseFrameAndSelectionOnlyWhenDirty)
{
    ADisplay display;
    AScreenWidget w(ARect(10, 10, 20, 10));
    w.SetErase(true);
    w.SetEraseColor(kDisplayColorRed);
    w.Frame(true, 1);
    w.SetFrameColor(kDisplayColorGold);

    w.Draw(display);
    // The erase colour fills inside a 1-pixel gold frame on rows 10 and 19 and columns 10 and 29
    // of (10, 10, 20, 10). x 30 is outside the bounds and stays black.
    EXPECT_TRUE(AllOf(display, ARect(11, 11, 18, 8), kDisplayColorRed));
    EXPECT_TRUE(AllOf(display, ARect(10, 10, 20, 1), kDisplayColorGold));
    EXPECT_TRUE(AllOf(display, ARect(10, 19, 20, 1), kDisplayColorGold));
    EXPECT_TRUE(AllOf(display, ARect(10, 10, 1, 10), kDisplayColorGold));
    EXPECT_TRUE(AllOf(display, ARect(29, 10, 1, 10), kDisplayColorGold));
    EXPECT_TRUE(IsColour(display, 30, 15, kDisplayColorBlack));
    // The base drawing leaves the flag to the concrete widget.
    EXPECT_TRUE(w.IsDirty());

    // A thicker frame lies inside the bounds.
    w.Frame(true, 3);
    w.Draw(display);
    // With width 3 the frame covers rows 10 to 12, and the fill starts at (13, 13), 14 by 4 (20 -
    // 2 * 3 by 10 - 2 * 3).
    EXPECT_TRUE(AllOf(display, ARect(10, 10, 20, 3), kDisplayColorGold));
    EXPECT_TRUE(AllOf(display, ARect(13, 13, 14, 4), kDisplayColorRed));

    // Selected: a 1-pixel frame in the selection colour.
    w.Frame(false, 1);
    // Without a frame the selection outline uses the default white selection colour, and the red
    // fill still lies inside it.
    w.Select(true);
    w.Draw(display);
    EXPECT_TRUE(AllOf(display, ARect(10, 10, 20, 1), kDisplayColorWhite));
    EXPECT_TRUE(AllOf(display, ARect(29, 10, 1, 10), kDisplayColorWhite));
    EXPECT_TRUE(AllOf(display, ARect(11, 11, 18, 8), kDisplayColorRed));

    // Clean: nothing is painted, but the colours are still applied.
    display.Erase(kDisplayColorBlack);
    w.ClearDirty();
    w.SetColor(kDisplayColorCyan);
    // SetColor marks the widget dirty, so the flag is cleared again after it. The display is set
    // to black so the check below shows that Draw applied cyan.
    w.ClearDirty();
    display.SetColor(kDisplayColorBlack);
    w.Draw(display);
    // The whole 500 by 240 display is still black, so nothing was painted.
    EXPECT_EQ(CountOf(display, ARect(0, 0, 500, 240), kDisplayColorBlack), 500 * 240);
    EXPECT_EQ(display.State().fColor, kDisplayColorCyan);
    EXPECT_EQ(display.State().fEraseColor, kDisplayColorRed);
    EXPECT_EQ(display.State().fTextColor, kDisplayColorWhite);
}

TEST(AScreenWidget, ThreeDLookDrawsLightTopAndBlackBottomInsideTheFrame)
{
    struct Case
    {
        bool framed;
        int lineWidth;
        int d;
    };
    // d is where the 3D edges start: 0 without a frame and 2 inside a width-2 frame.
    for (const Case& c : {Case{false, 1, 0}, Case{true, 2, 2}})
    {
        SCOPED_TRACE(c.d);
        ADisplay display;
        display.Erase(kDisplayColorRed);
        AScreenWidget w(ARect(10, 10, 20, 10));
        w.Frame(c.framed, c.lineWidth);
        w.SetFrameColor(kDisplayColorGold);
        w.SetHas3dLook(true);
        w.Draw(display);

        EXPECT_TRUE(AllOf(display, ARect(10 + c.d, 10 + c.d, 20 - 2 * c.d, 1), kDisplayColorSlateBlue));
        EXPECT_TRUE(AllOf(display, ARect(10 + c.d, 19 - c.d, 20 - 2 * c.d, 1), kDisplayColorBlack));
        // The top edge stops short of x 30 - d, just right of the inner width.
        EXPECT_FALSE(IsColour(display, 30 - c.d, 10 + c.d, kDisplayColorSlateBlue));
        // The drawing state is put back.
        EXPECT_EQ(display.State().fLineWidth, 1);
        EXPECT_EQ(display.State().fColor, kDisplayColorNavy);
    }
}

TEST(AScreenRect, FillsItsBoundsWithItsColourAndThenIsClean)
{
    AScreenRect defaults;
    EXPECT_EQ(defaults.Bounds(), ARect(0, 0, 10, 10));
    EXPECT_EQ(defaults.EraseColor(), kDisplayColorBlack);
    EXPECT_EQ(defaults.Parent(), nullptr);

    ADisplay display;
    AScreenWidget parent(ARect(0, 0, 500, 240));
    AScreenRect rect(ARect(20, 30, 40, 10), &parent, kDisplayColorGreen);
    EXPECT_EQ(rect.Parent(), &parent);
    // The fill covers exactly the bounds, x 20 to 59, so the pixels at x 19 and x 60 stay black.
    rect.Draw(display);
    EXPECT_TRUE(AllOf(display, ARect(20, 30, 40, 10), kDisplayColorGreen));
    EXPECT_TRUE(IsColour(display, 60, 30, kDisplayColorBlack));
    EXPECT_TRUE(IsColour(display, 19, 30, kDisplayColorBlack));
    EXPECT_FALSE(rect.IsDirty());

    display.Erase(kDisplayColorBlack);
    // The rect is clean after its first draw, so drawing onto the erased display leaves its area
    // black.
    rect.Draw(display);
    EXPECT_TRUE(AllOf(display, ARect(20, 30, 40, 10), kDisplayColorBlack));
}
