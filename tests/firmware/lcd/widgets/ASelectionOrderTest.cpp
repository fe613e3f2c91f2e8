/*
 * Checks how ASelectionOrder moves a selection through a list of widget pointers: NextSelection
 * skips disabled widgets, stops at either end instead of wrapping, and SelectedWidget always
 * reports the widget it last returned. The Order helper builds the widgets from a string of
 * letters, with case choosing enabled or disabled, and keeps owning them. It hands the order a raw
 * pointer range, so the order's answers can be mapped back to indexes. Empty ranges and size-only
 * orders must answer nullptr.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/widgets/ASelectionOrder.h"

namespace
{
    // Owns the widgets in fWidgets so the raw pointers in fPointers stay valid for the order's
    // lifetime; both vectors keep the same index for each letter.
    struct Order
    {
        // Builds widgets named by the letters; a lower-case letter is a disabled widget.
        explicit Order(const std::string& letters)
        {
            for (char letter : letters)
            {
                fWidgets.push_back(std::make_unique<AScreenRect>());
                // The cast to unsigned char keeps std::isupper defined for any char value; the
                // result decides whether the widget is enabled.
                fWidgets.back()->Enable(std::isupper(static_cast<unsigned char>(letter)) != 0);
                fPointers.push_back(fWidgets.back().get());
            }
        }

        // A negative index passes nullptr as the initial selection, so the order picks its own
        // start.
        void Initialize(int selected)
        {
            fOrder.InitializeSelectionOrder(fPointers.data(), fPointers.data() + fPointers.size(),
                                            selected < 0 ? nullptr : fPointers[selected]);
        }

        // Maps a returned pointer back to its letter position; nullptr or a pointer outside the
        // list gives -1, so the cases can compare plain ints.
        int IndexOf(AScreenWidget* w) const
        {
            for (size_t i = 0; i < fPointers.size(); ++i)
                if (fPointers[i] == w)
                    return static_cast<int>(i);
            return -1;
        }

        std::vector<std::unique_ptr<AScreenRect>> fWidgets;
        std::vector<AScreenWidget*> fPointers;
        ASelectionOrder fOrder;
    };
}

TEST(ASelectionOrder, NextSelectionStepsOverDisabledWidgetsWithoutWrapping)
{
    struct Case
    {
        const char* order;
        int start;
        std::vector<int> steps;
        std::vector<int> expected;
    };
    // Each case gives the letters, the starting index, the steps and the index expected after each
    // step. For example, "ABCD" from 3 steps -2 to 1, then -5 runs past the start and stops at 0.
    // "aBcD" from 1 stays at 1 on -1 because the only widget before it is disabled.
    const Case cases[] = {
        {"AbC", 0, {1, 1, -1}, {2, 2, 0}},
        {"ABc", 1, {1}, {1}},
        {"ABC", 2, {5}, {2}},
        {"ABC", 1, {0}, {1}},
        {"ABCD", 0, {2}, {2}},
        {"ABCD", 3, {-2, -5}, {1, 0}},
        {"aBcD", 1, {-1, 1, 1}, {1, 3, 3}},
        {"Abbb", 0, {1, -1}, {0, 0}},
        {"bbbA", 3, {-3}, {3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.order);
        Order order(c.order);
        order.Initialize(c.start);
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            SCOPED_TRACE(c.steps[i]);
            AScreenWidget* w = order.fOrder.NextSelection(c.steps[i]);
            EXPECT_EQ(order.IndexOf(w), c.expected[i]);
            // NextSelection also moves the current selection, so the stored widget must match the
            // one it returned.
            EXPECT_EQ(order.fOrder.SelectedWidget(), w);
        }
    }
}

TEST(ASelectionOrder, InitializeSelectsTheGivenWidgetOrTheFirst)
{
    Order order("ABC");
    order.Initialize(2);
    EXPECT_EQ(order.fOrder.SelectedWidget(), order.fPointers[2]);
    EXPECT_EQ(order.fOrder.SelectionOrderSize(), 3);

    AScreenRect stranger;
    // A selected widget that is not in the range falls back to the first entry.
    order.fOrder.InitializeSelectionOrder(order.fPointers.data(), order.fPointers.data() + 3, &stranger);
    EXPECT_EQ(order.fOrder.SelectedWidget(), order.fPointers[0]);

    // The order never selects anything itself.
    EXPECT_FALSE(order.fPointers[0]->Selected());
}

TEST(ASelectionOrder, EmptyOrNullOrdersAnswerNone)
{
    ASelectionOrder empty;
    EXPECT_EQ(empty.SelectionOrderSize(), 0);
    EXPECT_EQ(empty.NextSelection(1), nullptr);
    EXPECT_EQ(empty.NextSelection(-3), nullptr);
    EXPECT_EQ(empty.SelectedWidget(), nullptr);

    // An order built with only a size reports that size but has no widget to move to.
    ASelectionOrder nulls(3);
    EXPECT_EQ(nulls.SelectionOrderSize(), 3);
    EXPECT_EQ(nulls.NextSelection(2), nullptr);
    EXPECT_EQ(nulls.SelectedWidget(), nullptr);

    Order order("AB");
    // A range whose begin equals its end leaves nothing to select, even though the widgets exist.
    order.fOrder.InitializeSelectionOrder(order.fPointers.data(), order.fPointers.data(), nullptr);
    EXPECT_EQ(order.fOrder.NextSelection(1), nullptr);
}
