/*
 * Table-driven tests of the display geometry value types ARect, ASize, APoint and ARange. The Of
 * helpers flatten each type to a tuple or pair so that gtest can compare and print whole values.
 * The cases fix these conventions: a rectangle is left, top, width and height; Contains excludes
 * the left and top edges and includes the right and bottom ones; CenterIn and ASize division
 * truncate towards zero; and ARange is half-open.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "firmware/lcd/display/APoint.h"
#include "firmware/lcd/display/ARange.h"
#include "firmware/lcd/display/ARect.h"
#include "firmware/lcd/display/ASize.h"

namespace
{
using Quad = std::tuple<int, int, int, int>;

// Uses width and height, not right and bottom, so a Quad matches the constructor's argument order.
Quad Of(const ARect& r)
{
    return Quad(r.Left(), r.Top(), r.Width(), r.Height());
}

std::pair<int, int> Of(const ASize& s)
{
    return {s.fWidth, s.fHeight};
}

std::pair<int, int> Of(const APoint& p)
{
    return {p.fX, p.fY};
}
} // namespace

TEST(Geometry, RectEdges)
{
    const ARect r(10, 20, 30, 40);
    EXPECT_EQ(10, r.Left());
    EXPECT_EQ(20, r.Top());
    // Right is left plus width (10 + 30 = 40), and Bottom is top plus height (20 + 40 = 60).
    EXPECT_EQ(40, r.Right());
    EXPECT_EQ(60, r.Bottom());
    EXPECT_EQ(30, r.Width());
    EXPECT_EQ(40, r.Height());
    EXPECT_EQ(Quad(0, 0, 0, 0), Of(ARect()));
    EXPECT_EQ(Quad(3, 4, 5, 6), Of(ARect(APoint(3, 4), ASize(5, 6))));
}

TEST(Geometry, ContainsIsOpenAtLeftTopAndClosedAtRightBottom)
{
    struct Case
    {
        ARect rect;
        int x, y;
        bool inside;
    };
    // For ARect(10, 20, 30, 40) the points inside have x from 11 to 40 and y from 21 to 60. So
    // (40, 60) is in, while (10, 30) and (30, 20) lie on the open left and top edges. For
    // ARect(10, 10, 20, 5), x runs from 11 to 30 and y from 11 to 15.
    const std::vector<Case> cases = {
        {ARect(10, 20, 30, 40), 11, 21, true},
        {ARect(10, 20, 30, 40), 40, 60, true},
        {ARect(10, 20, 30, 40), 40, 30, true},
        {ARect(10, 20, 30, 40), 10, 30, false},
        {ARect(10, 20, 30, 40), 30, 20, false},
        {ARect(10, 20, 30, 40), 41, 30, false},
        {ARect(10, 20, 30, 40), 30, 61, false},
        {ARect(10, 10, 20, 5), 10, 12, false},
        {ARect(10, 10, 20, 5), 30, 12, true},
        {ARect(10, 10, 20, 5), 30, 15, true},
        {ARect(10, 10, 20, 5), 31, 12, false},
        // Empty and negative rectangles contain nothing.
        {ARect(), 0, 0, false},
        {ARect(10, 10, 0, 20), 10, 15, false},
        {ARect(10, 10, 20, 0), 15, 10, false},
        {ARect(10, 10, -5, 20), 7, 15, false},
        {ARect(10, 10, -5, 20), 10, 15, false},
        {ARect(10, 10, 20, -5), 15, 8, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, c.rect.Contains(APoint(c.x, c.y)))
            << "rect " << c.rect.Left() << "," << c.rect.Top() << "," << c.rect.Width() << "," << c.rect.Height()
            << " point " << c.x << "," << c.y;
}

TEST(Geometry, ExpandAndContract)
{
    struct Case
    {
        ARect rect;
        int n;
        Quad expanded;
    };
    // Expand(n) moves left and top by -n and grows width and height by 2n. For example, n = 2
    // turns (10, 20, 30, 40) into (8, 18, 34, 44). The loop also checks that Contract(m) gives the
    // same result as Expand(-m) for every row.
    const std::vector<Case> cases = {
        {ARect(10, 20, 30, 40), 2, Quad(8, 18, 34, 44)},
        {ARect(10, 20, 30, 40), -2, Quad(12, 22, 26, 36)},
        {ARect(4, 4, 10, 10), 2, Quad(2, 2, 14, 14)},
        {ARect(2, 2, 14, 14), -2, Quad(4, 4, 10, 10)},
        {ARect(10, 20, 30, 40), 0, Quad(10, 20, 30, 40)},
        // Contracting by more than half the width leaves a negative width.
        {ARect(10, 20, 30, 40), -16, Quad(26, 36, -2, 8)},
    };
    // For the -16 row: left is 10 + 16 = 26, width is 30 - 32 = -2, and height is 40 - 32 = 8.
    for (const Case& c : cases)
    {
        ARect expanded = c.rect;
        expanded.Expand(c.n);
        EXPECT_EQ(c.expanded, Of(expanded)) << "Expand " << c.n;
        ARect contracted = c.rect;
        contracted.Contract(-c.n);
        EXPECT_EQ(c.expanded, Of(contracted)) << "Contract " << -c.n;
    }
}

TEST(Geometry, CenterInTruncatesTowardsZero)
{
    struct Case
    {
        ARect inner;
        ARect outer;
        Quad result;
    };
    // The inner rectangle's own position is ignored. It is placed at the outer origin plus half
    // the size difference, truncated towards zero. A 15 wide rectangle in 10 gives (10 - 15) / 2 =
    // -2, and a 4 wide one in 11 at x 100 gives 100 + 7 / 2 = 103.
    const std::vector<Case> cases = {
        {ARect(0, 0, 5, 5), ARect(0, 0, 10, 10), Quad(2, 2, 5, 5)},
        {ARect(0, 0, 15, 15), ARect(0, 0, 10, 10), Quad(-2, -2, 15, 15)},
        {ARect(7, 9, 4, 4), ARect(100, 50, 11, 11), Quad(103, 53, 4, 4)},
        {ARect(0, 0, 3, 3), ARect(100, 50, 10, 10), Quad(103, 53, 3, 3)},
        {ARect(0, 0, 3, 20), ARect(0, 0, 10, 10), Quad(3, -5, 3, 20)},
    };
    for (const Case& c : cases)
    {
        ARect r = c.inner;
        r.CenterIn(c.outer);
        EXPECT_EQ(c.result, Of(r));
    }
}

TEST(Geometry, RectMoveAndEquality)
{
    ARect r(1, 2, 3, 4);
    r.Move(ASize(10, -20));
    EXPECT_EQ(Quad(11, -18, 3, 4), Of(r));
    r.MoveTo(APoint(5, 6));
    EXPECT_EQ(Quad(5, 6, 3, 4), Of(r));

    // Equality compares position as well as size, so two empty rectangles in different places are
    // not equal.
    EXPECT_TRUE(ARect(0, 0, 0, 0) != ARect(5, 5, 0, 0));
    EXPECT_FALSE(ARect(0, 0, 0, 0) == ARect(5, 5, 0, 0));
    EXPECT_TRUE(ARect(1, 2, 3, 4) == ARect(1, 2, 3, 4));
    EXPECT_TRUE(ARect(1, 2, 3, 4) != ARect(1, 2, 3, 5));
    EXPECT_TRUE(ARect(1, 2, 3, 4) != ARect(1, 2, 4, 4));
    EXPECT_TRUE(ARect(1, 2, 3, 4) != ARect(0, 2, 3, 4));

    ARect copy;
    copy = r;
    EXPECT_TRUE(copy == r);
}

TEST(Geometry, SizeArithmetic)
{
    // Division truncates towards zero: 7 / 2 = 3, -7 / 2 = -3 and -5 / 2 = -2.
    EXPECT_EQ(std::make_pair(3, -3), Of(ASize(7, -7) / 2));
    EXPECT_EQ(std::make_pair(-2, 3), Of(ASize(-5, 7) / 2));
    EXPECT_EQ(std::make_pair(-2, 3), Of(ASize(3, 4) - ASize(5, 1)));
    EXPECT_EQ(std::make_pair(0, -5), Of(-ASize(0, 5)));
    EXPECT_EQ(std::make_pair(4, 6), Of(ASize(1, 2) + ASize(3, 4)));
    EXPECT_EQ(std::make_pair(4, 5), Of(ASize(1, 2) + 3));

    ASize s(1, 2);
    // += returns the same object, which the test checks by address. Adding an int adds it to both
    // members.
    EXPECT_EQ(&s, &(s += 3));
    EXPECT_EQ(std::make_pair(4, 5), Of(s));
    // Grow(-5) takes 5 from both members: (4, 5) becomes (-1, 0).
    s.Grow(-5);
    EXPECT_EQ(std::make_pair(-1, 0), Of(s));

    EXPECT_TRUE(ASize(1, 2) != ASize(1, 3));
    EXPECT_TRUE(ASize(1, 2) != ASize(2, 2));
    EXPECT_FALSE(ASize(1, 2) != ASize(1, 2));
    EXPECT_TRUE(ASize(1, 2) == ASize(1, 2));
    EXPECT_FALSE(ASize(1, 2) == ASize(2, 1));
}

TEST(Geometry, PointArithmetic)
{
    APoint p(3, 4);
    // Move(2) adds 2 to both coordinates.
    p.Move(2);
    EXPECT_EQ(std::make_pair(5, 6), Of(p));
    EXPECT_EQ(std::make_pair(0, 5), Of(APoint(3, 4) + ASize(-3, 1)));

    APoint q(1, 1);
    EXPECT_EQ(&q, &(q += ASize(2, -3)));
    EXPECT_EQ(std::make_pair(3, -2), Of(q));

    EXPECT_TRUE(APoint(1, 2) != APoint(1, 3));
    EXPECT_TRUE(APoint(1, 2) != APoint(0, 2));
    EXPECT_FALSE(APoint(1, 2) != APoint(1, 2));
    EXPECT_TRUE(APoint(1, 2) == APoint(1, 2));
    EXPECT_FALSE(APoint(1, 2) == APoint(2, 1));
}

TEST(Geometry, Ranges)
{
    const ARange r(0, 10);
    // Size is upper minus lower. A reversed range gives a negative size and contains nothing.
    EXPECT_EQ(10, r.Size());
    EXPECT_TRUE(r.Contains(0));
    EXPECT_TRUE(r.Contains(9));
    EXPECT_FALSE(r.Contains(10));
    EXPECT_FALSE(r.Contains(-1));
    EXPECT_EQ(-3, ARange(5, 2).Size());
    EXPECT_FALSE(ARange(5, 2).Contains(3));

    struct Case
    {
        ARange a;
        ARange b;
        bool overlaps;
        bool containedWithin;
    };
    // Overlaps and ContainedWithin depend on which range is a and which is b. A range lying inside
    // the other reports ContainedWithin but not Overlaps, as in the first row. Equal ranges report
    // both, and ranges that only touch at 10 report neither.
    const std::vector<Case> cases = {
        {ARange(2, 5), ARange(0, 10), false, true},
        {ARange(0, 10), ARange(2, 5), true, false},
        {ARange(0, 10), ARange(9, 20), true, false},
        {ARange(0, 10), ARange(10, 20), false, false},
        {ARange(9, 20), ARange(0, 10), true, false},
        {ARange(0, 10), ARange(0, 10), true, true},
        {ARange(0, 10), ARange(-5, 1), true, false},
        {ARange(0, 10), ARange(-5, 0), false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.overlaps, c.a.Overlaps(c.b)) << c.a.fLower << "," << c.a.fUpper << " vs " << c.b.fLower << "," << c.b.fUpper;
        EXPECT_EQ(c.containedWithin, c.a.ContainedWithin(c.b)) << c.a.fLower << "," << c.a.fUpper << " in " << c.b.fLower << "," << c.b.fUpper;
        // Together the two say whether the half-open ranges share a member.
        const bool share = std::max(c.a.fLower, c.b.fLower) < std::min(c.a.fUpper, c.b.fUpper);
        EXPECT_EQ(share, c.a.Overlaps(c.b) || c.a.ContainedWithin(c.b));
    }
}
