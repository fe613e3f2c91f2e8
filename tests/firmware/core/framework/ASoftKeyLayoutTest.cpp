/*
 * Checks ASoftKeyLayout with four handlers per page. The tests cover how many pages there are,
 * lookups by page and slot that fall back to a default handler, and searches for the next or
 * previous slot a predicate accepts. SixHandlers appends six handlers in order, so page 0 holds
 * one to four and page 1 holds five, six and two default slots.
 */
#include "firmware/core/framework/ASoftKeyLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    // The handler type carries a name to read in messages and a flag that the IsSelectable
    // predicate reads.
    struct AHandler
    {
        std::string fName;
        bool fSelectable;
    };

    // kBlank is passed to the constructor as the default handler and is returned for any slot with
    // no appended handler.
    const AHandler kBlank{"blank", false};
    const AHandler kHandlers[] = {{"one", true},  {"two", true},   {"three", false},
                                  {"four", true}, {"five", false}, {"six", true}};

    bool IsSelectable(const AHandler* handler) { return handler->fSelectable; }

    using ALayout = ASoftKeyLayout<AHandler, 4>;

    ALayout SixHandlers()
    {
        ALayout layout(&kBlank);
        for (const AHandler& handler : kHandlers)
            layout.AppendHandler(&handler);
        return layout;
    }
}

TEST(ASoftKeyLayout, PagesAndSlots)
{
    const ALayout layout = SixHandlers();
    EXPECT_EQ(layout.HandlersPerPage(), 4);
    EXPECT_EQ(layout.VariableSlotCount(), 4);
    EXPECT_EQ(layout.HandlerCount(), 6u);
    EXPECT_EQ(layout.PageCount(), 2u);

    struct Case
    {
        int page;
        unsigned long slot;
        const AHandler* handler;
    };
    // A slot past the handlers, or a page past the end, yields the default handler. A slot of 4 or
    // more, outside the page, yields nullptr.
    for (const Case& c : std::vector<Case>{{0, 0, &kHandlers[0]},
                                           {0, 3, &kHandlers[3]},
                                           {1, 0, &kHandlers[4]},
                                           {1, 1, &kHandlers[5]},
                                           {1, 2, &kBlank},
                                           {1, 3, &kBlank},
                                           {5, 0, &kBlank},
                                           {0, 4, nullptr},
                                           {1, 100, nullptr}})
    {
        EXPECT_EQ(layout.HandlerAt(c.page, c.slot), c.handler) << c.page << "/" << c.slot;
    }
}

TEST(ASoftKeyLayout, PageCountRoundsUp)
{
    ALayout layout(&kBlank);
    // The page count rounds up: 4 handlers give 1 page, 5 give 2 and 9 give 3. An empty layout has
    // 0 pages.
    const std::vector<unsigned long> expected = {0, 1, 1, 1, 1, 2, 2, 2, 2, 3};
    for (std::size_t count = 0; count < expected.size(); ++count)
    {
        EXPECT_EQ(layout.PageCount(), expected[count]) << count;
        layout.AppendHandler(&kBlank);
    }
}

TEST(ASoftKeyLayout, EmptyLayoutShowsTheDefaultHandler)
{
    ALayout layout(&kBlank);
    for (unsigned long slot = 0; slot < 4; ++slot)
        EXPECT_EQ(layout.HandlerAt(0, slot), &kBlank);

    const AHandler* const page[] = {&kHandlers[0], &kHandlers[1]};
    // AppendHandlers takes an iterator range. ClearHandlers drops every handler, so all slots show
    // the default again.
    layout.AppendHandlers(std::begin(page), std::end(page));
    EXPECT_EQ(layout.HandlerAt(0, 1), &kHandlers[1]);
    EXPECT_EQ(layout.HandlerAt(0, 2), &kBlank);
    layout.ClearHandlers();
    EXPECT_EQ(layout.HandlerCount(), 0u);
    EXPECT_EQ(layout.HandlerAt(0, 0), &kBlank);
}

TEST(ASoftKeyLayout, FindingSelectableSlots)
{
    // Page 0: one, two, (three), four. Page 1: (five), six, (blank), (blank).
    const ALayout layout = SixHandlers();
    struct Case
    {
        bool next;
        int slot;
        int page;
        int found;
    };
    // Both searches include the start slot. When nothing on the page qualifies they return 4, the
    // slot count, in both directions. A start outside 0..3 comes back unchanged.
    for (const Case& c : std::vector<Case>{{true, 0, 0, 0},
                                           {true, 2, 0, 3},
                                           {true, 2, 1, 4},  // none: N
                                           {true, 0, 1, 1},
                                           {true, 4, 0, 4},  // outside: unchanged
                                           {true, -1, 0, -1},
                                           {false, 3, 0, 3},
                                           {false, 2, 0, 1},
                                           {false, 0, 1, 4},  // none: N, not -1
                                           {false, 3, 1, 1},
                                           {false, 7, 0, 7}})  // outside: unchanged
    {
        const int found = c.next ? layout.FindNextSoftKeyIf(c.slot, IsSelectable, c.page)
                                 : layout.FindPreviousSoftKeyIf(c.slot, IsSelectable, c.page);
        EXPECT_EQ(found, c.found) << (c.next ? "next " : "previous ") << c.slot << " on page " << c.page;
    }
}
