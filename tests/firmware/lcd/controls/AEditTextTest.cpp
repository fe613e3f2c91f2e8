/*
 * Exercises the AEditText name field through its public calls and checks the edit buffer, Text(),
 * Cursor() and drawing after each one. The buffer holds indices into a 66-entry character table,
 * not characters; LookUpChar and Filter convert between the two, and the wheel calls step an index
 * around the table. Cursor calls move within the content plus one end position, and editing calls
 * insert, overwrite or remove there while keeping to the maximum length. A fresh or newly set text
 * is a suggestion, which the first keyboard key replaces or clears.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/controls/AEditText.h"

using WidgetTest::DirtyRectRecorder;

namespace
{
    // A save-name field: 24 characters, justification 9.
    struct Field
    {
        // Bounds and top-left justification are fixed here, so only the text and the maximum
        // length vary between cases.
        explicit Field(const std::string& text, int maxLength = 24)
            : fEdit(ARect(10, 40, 300, 24), text, kJustifyTopLeft, nullptr, maxLength)
        {
        }
        // Each case builds a new Field, so cursor and suggestion state never carry over from one
        // case to the next.
        AEditText fEdit;
    };
}

TEST(AEditText, CharacterTableHoldsTheEditableSet)
{
    // Index 0 holds NUL and 1 and 2 the dash and the blank. Lowercase and uppercase letters then
    // alternate from 3 to 54, digits fill 55 to 64, and the underscore ends the table at 65.
    EXPECT_EQ(AEditText::kCharacterTableSize, 66);
    EXPECT_EQ(AEditText::LookUpChar(0), '\0');
    EXPECT_EQ(AEditText::LookUpChar(1), '-');
    EXPECT_EQ(AEditText::LookUpChar(2), ' ');
    EXPECT_EQ(AEditText::LookUpChar(3), 'a');
    EXPECT_EQ(AEditText::LookUpChar(4), 'A');
    EXPECT_EQ(AEditText::LookUpChar(54), 'Z');
    EXPECT_EQ(AEditText::LookUpChar(55), '0');
    EXPECT_EQ(AEditText::LookUpChar(64), '9');
    EXPECT_EQ(AEditText::LookUpChar(65), '_');
    // Indices past either end look up as the dash rather than reading outside the table.
    EXPECT_EQ(AEditText::LookUpChar(66), '-');
    EXPECT_EQ(AEditText::LookUpChar(-1), '-');

    // For letters, digits and the underscore, Filter is the inverse of LookUpChar: '7' lands on 55
    // + 7 = 62.
    EXPECT_EQ(AEditText::Filter('a'), 3);
    EXPECT_EQ(AEditText::Filter('Z'), 54);
    EXPECT_EQ(AEditText::Filter('7'), 62);
    EXPECT_EQ(AEditText::Filter('_'), 65);
    // The explicit length of 8 keeps the embedded NUL in the string. Blank and dash get the
    // replacement index like the punctuation does, not their own indices 1 and 2.
    for (char c : std::string(" -\0./\\é!", 8))
        EXPECT_EQ(AEditText::Filter(c), AEditText::kCharReplacementIndex) << int(c);
}

TEST(AEditText, CharacterWheelStepsThroughTheSet)
{
    // Each case starts from a one-character field with the cursor at 0, so the wheel changes that
    // character in place.
    struct Case
    {
        std::string start;  // one character under the cursor
        bool up;
        char expected;
    };
    // Up moves one index forward: 'a' (3) to 'A' (4), 'Z' (54) to '0' (55), and '_' (65) wraps
    // past NUL to '-' (1). Down mirrors this, so 'a' goes to the blank (2) and '-' wraps to '_'.
    const Case cases[] = {
        {"a", true, 'A'},  {"A", true, 'b'}, {"Z", true, '0'}, {"9", true, '_'},  {"_", true, '-'},
        {"-", true, ' '},  {"a", false, ' '}, {"-", false, '_'}, {"0", false, 'Z'}, {"b", false, 'A'},
    };
    for (const Case& c : cases)
    {
        Field field(c.start);
        if (c.up)
            field.fEdit.UpSelectedCharacter();
        else
            field.fEdit.DownSelectedCharacter();
        // The size check confirms that a step on an existing character changes it rather than
        // appending one.
        ASSERT_EQ(field.fEdit.EditBuffer().size(), 1u);
        EXPECT_EQ(AEditText::LookUpChar(field.fEdit.EditBuffer()[0]), c.expected)
            << c.start << (c.up ? " up" : " down");
    }

    // The whole wheel: 65 steps come back to the start and never reach NUL.
    Field field("a");
    // The wheel has 65 stops, indices 1 to 65, so 65 up-steps from 'a' (3) return to 3, and no
    // step may produce index 0.
    for (int step = 0; step < 65; ++step)
    {
        field.fEdit.UpSelectedCharacter();
        EXPECT_GE(field.fEdit.EditBuffer()[0], 1);
    }
    EXPECT_EQ(field.fEdit.Text(), "a");
}

TEST(AEditText, SteppingAtTheEndAppendsABlankFirst)
{
    // Two moves take the cursor from 0 past 'b' to the end position 2.
    Field up("ab");
    up.fEdit.SelectNextCharacter();
    up.fEdit.SelectNextCharacter();
    EXPECT_EQ(up.fEdit.Cursor(), 2u);
    // At the end position a step first appends a blank (index 2) and then steps it. Up therefore
    // yields 'a' (3), and the cursor stays on the new character at 2.
    up.fEdit.UpSelectedCharacter();
    EXPECT_EQ(up.fEdit.Text(), "aba");
    EXPECT_EQ(up.fEdit.Cursor(), 2u);

    Field down("ab");
    down.fEdit.SelectNextCharacter();
    down.fEdit.SelectNextCharacter();
    // The same appended blank stepped down lands on '-' (1).
    down.fEdit.DownSelectedCharacter();
    EXPECT_EQ(down.fEdit.Text(), "ab-");
}

TEST(AEditText, SettingTextReplacesOutsideCharactersAndCutsToTheMaximum)
{
    Field field("");
    // SetText filters each character, turning both blanks into the replacement '-', and puts the
    // cursor back at 0.
    field.fEdit.SetText("my kit 2");
    EXPECT_EQ(field.fEdit.Text(), "my-kit-2");
    EXPECT_EQ(field.fEdit.Cursor(), 0u);

    const std::string thirty = "abcdefghijklmnopqrstuvwxyzABCD";
    // SetText cuts the 30 characters to the first 24.
    field.fEdit.SetText(thirty);
    EXPECT_EQ(field.fEdit.Text(), thirty.substr(0, 24));

    // The constructor keeps the whole text, and nothing can be inserted until it is shorter.
    Field built(thirty);
    EXPECT_EQ(built.fEdit.Text(), thirty);
    built.fEdit.InsertCharacter();
    built.fEdit.AddCharacter();
    EXPECT_EQ(built.fEdit.Text(), thirty);
    // The buffer size shows that no index was added behind the returned text either.
    EXPECT_EQ(built.fEdit.EditBuffer().size(), 30u);

    Field negative("abc", -5);
    // With a maximum of -5, SetText keeps no characters at all.
    negative.fEdit.SetText("xyz");
    EXPECT_EQ(negative.fEdit.Text(), "");
}

TEST(AEditText, TextDropsOneTrailingBlank)
{
    Field field("ab");
    // Text() drops only one trailing blank, so the first appended blank is hidden and a second one
    // shows as 'ab '.
    field.fEdit.AddCharacter();
    EXPECT_EQ(field.fEdit.Text(), "ab");
    field.fEdit.AddCharacter();
    EXPECT_EQ(field.fEdit.Text(), "ab ");
}

TEST(AEditText, CursorMovesWithinTheContent)
{
    Field field("abc");
    DirtyRectRecorder recorder;
    // At 0 without wrap the move fails and posts no dirty rect, so nothing is redrawn.
    EXPECT_FALSE(field.fEdit.SelectPreviousCharacter(false));
    EXPECT_EQ(recorder.Count(), 0);
    EXPECT_EQ(field.fEdit.Cursor(), 0u);

    // With wrap the cursor goes to the last character (2), not to the end position 3, and the move
    // is redrawn.
    EXPECT_TRUE(field.fEdit.SelectPreviousCharacter(true));
    EXPECT_EQ(field.fEdit.Cursor(), 2u);
    EXPECT_GT(recorder.Count(), 0);

    EXPECT_TRUE(field.fEdit.SelectNextCharacter());
    EXPECT_EQ(field.fEdit.Cursor(), 3u);  // the end position
    // The end position is the last stop, and SelectNextCharacter reports false there.
    EXPECT_FALSE(field.fEdit.SelectNextCharacter());
    field.fEdit.SelectFirstCharacter();
    EXPECT_EQ(field.fEdit.Cursor(), 0u);
    // SelectLastCharacter means size - 1, here 2, not the end position.
    field.fEdit.SelectLastCharacter();
    EXPECT_EQ(field.fEdit.Cursor(), 2u);

    // An empty content has no last character: the cursor stays put.
    Field empty("");
    empty.fEdit.SelectLastCharacter();
    EXPECT_EQ(empty.fEdit.Cursor(), 0u);
    // Even with wrap, an empty field has nowhere to go, and the move reports failure.
    EXPECT_FALSE(empty.fEdit.SelectPreviousCharacter(true));
    EXPECT_EQ(empty.fEdit.Cursor(), 0u);
}

TEST(AEditText, InsertAndDeleteAtTheCursor)
{
    Field field("abc");
    field.fEdit.SelectNextCharacter();
    // Insert opens a new character at the cursor and leaves the cursor on it, so 'abc' with the
    // cursor at 1 becomes 'aabc' with the cursor still at 1.
    field.fEdit.InsertCharacter();
    EXPECT_EQ(field.fEdit.Text(), "aabc");
    EXPECT_EQ(field.fEdit.Cursor(), 1u);

    // Deleting at 1 removes the inserted character, and the cursor stays on the character that
    // slid into its place.
    EXPECT_TRUE(field.fEdit.DeleteCharacter());
    EXPECT_EQ(field.fEdit.Text(), "abc");
    EXPECT_EQ(field.fEdit.Cursor(), 1u);

    field.fEdit.SelectLastCharacter();
    // Deleting the last character (index 2) leaves the cursor at 2, which is now the end position
    // of 'ab'.
    EXPECT_TRUE(field.fEdit.DeleteCharacter());
    EXPECT_EQ(field.fEdit.Text(), "ab");
    EXPECT_EQ(field.fEdit.Cursor(), 2u);
    // At the end position there is no character under the cursor, so delete fails and the text is
    // kept.
    EXPECT_FALSE(field.fEdit.DeleteCharacter());
    EXPECT_EQ(field.fEdit.Text(), "ab");
}

TEST(AEditText, TypingInsertsOverwritesBlanksAndReplacesOutsideCharacters)
{
    Field field("abc");
    field.fEdit.SelectNextCharacter();
    // A key inserts before the character under the cursor and moves past it, so the cursor goes
    // from 1 to 2.
    field.fEdit.KeyPress('X');
    EXPECT_EQ(field.fEdit.Text(), "aXbc");
    EXPECT_EQ(field.fEdit.Cursor(), 2u);

    // A blank appended by stepping is overwritten, not pushed along.
    Field blank("ab");
    blank.fEdit.SelectLastCharacter();
    blank.fEdit.SelectNextCharacter();
    // The cursor is at the end position 2, and AddCharacter appends a blank there that Text()
    // would hide.
    blank.fEdit.AddCharacter();
    // The key overwrites that blank, so the buffer stays at 3 entries instead of growing to 4.
    blank.fEdit.KeyPress('c');
    EXPECT_EQ(blank.fEdit.Text(), "abc");
    EXPECT_EQ(blank.fEdit.EditBuffer().size(), 3u);

    Field typed("");
    for (char c : std::string("Kit #1 ok"))
        typed.fEdit.KeyPress(c);
    // '#' and both blanks become '-', and each key still takes one position.
    EXPECT_EQ(typed.fEdit.Text(), "Kit--1-ok");
}

// A text given to the field is a suggestion: the keyboard's first key replaces or clears it,
// unless an edit or a cursor move has made it the user's own.
TEST(AEditText, TheKeyboardReplacesASuggestionUntilItIsEdited)
{
    // Each case runs a fresh suggestion 'abc' through an optional first action and one key, then
    // checks the text, the cursor and that the suggestion state has ended.
    struct Case
    {
        const char* what;
        std::function<void(AEditText&)> before;  // what happens first, if anything
        std::function<void(AEditText&)> key;
        std::string expected;
        std::size_t cursor;
    };
    auto nothing = [](AEditText&) {};
    auto type = [](AEditText& e) { e.TypeCharacter('Z'); };
    auto backSpace = [](AEditText& e) { e.BackSpace(); };
    auto deleteKey = [](AEditText& e) { e.DeleteKey(); };
    // Without a prior action the key replaces the whole text ('Z', cursor 1) or clears it. After a
    // move or a wheel step the keys edit in place: BackSpace at 1 removes 'a' and leaves 'bc' at
    // 0. Home counts as a move even though the cursor was already at 0, so the last BackSpace
    // changes nothing but still ends the suggestion.
    const Case cases[] = {
        {"typed over a suggestion", nothing, type, "Z", 1},
        {"BackSpace on a suggestion", nothing, backSpace, "", 0},
        {"Delete on a suggestion", nothing, deleteKey, "", 0},
        {"typed after a cursor move", [](AEditText& e) { e.SelectNextCharacter(); }, type, "aZbc", 2},
        {"BackSpace after a cursor move", [](AEditText& e) { e.SelectNextCharacter(); }, backSpace, "bc", 0},
        {"Delete after Home", [](AEditText& e) { e.SelectFirstCharacter(); }, deleteKey, "bc", 0},
        {"BackSpace behind the end", [](AEditText& e) { e.SelectEndPosition(); }, backSpace, "ab", 2},
        {"typed behind the end", [](AEditText& e) { e.SelectEndPosition(); }, type, "abcZ", 4},
        {"typed after a wheel step", [](AEditText& e) { e.UpSelectedCharacter(); }, type, "ZAbc", 1},
        {"BackSpace at the start of the user's text", [](AEditText& e) { e.SelectFirstCharacter(); }, backSpace,
         "abc", 0},
    };
    for (const Case& c : cases)
    {
        Field field("abc");
        EXPECT_TRUE(field.fEdit.IsSuggestion());
        c.before(field.fEdit);
        c.key(field.fEdit);
        EXPECT_EQ(field.fEdit.Text(), c.expected) << c.what;
        EXPECT_EQ(field.fEdit.Cursor(), c.cursor) << c.what;
        EXPECT_FALSE(field.fEdit.IsSuggestion()) << c.what;
    }

    // A new text is a suggestion again.
    Field field("abc");
    // The cursor is moved to the end first, so the checks show that SetText both restores the
    // suggestion state and resets the cursor.
    field.fEdit.SelectEndPosition();
    field.fEdit.SetText("name");
    EXPECT_TRUE(field.fEdit.IsSuggestion());
    EXPECT_EQ(field.fEdit.Cursor(), 0u);
    field.fEdit.TypeCharacter('q');
    EXPECT_EQ(field.fEdit.Text(), "q");
}

TEST(AEditText, FullFieldNeverGrowsPastItsMaximum)
{
    // 24 characters fill the field exactly to its maximum.
    const std::string full(24, 'x');
    Field field(full);
    // Walking right until the move fails leaves the cursor on the end position 24.
    while (field.fEdit.SelectNextCharacter())
    {
    }
    ASSERT_EQ(field.fEdit.Cursor(), 24u);

    // At the end of a full field: typing, stepping and adding do nothing.
    field.fEdit.KeyPress('y');
    field.fEdit.UpSelectedCharacter();
    field.fEdit.DownSelectedCharacter();
    field.fEdit.AddCharacter();
    field.fEdit.InsertCharacter();
    EXPECT_EQ(field.fEdit.Text(), full);
    EXPECT_EQ(field.fEdit.EditBuffer().size(), 24u);
    EXPECT_EQ(field.fEdit.Cursor(), 24u);

    // Inside a full field typing overwrites.
    field.fEdit.SelectFirstCharacter();
    // Overwriting keeps the size at 24 while the cursor still advances to 1.
    field.fEdit.KeyPress('Q');
    EXPECT_EQ(field.fEdit.Text(), "Q" + std::string(23, 'x'));
    EXPECT_EQ(field.fEdit.Cursor(), 1u);
    EXPECT_EQ(field.fEdit.EditBuffer().size(), 24u);
}

TEST(AEditText, DrawsTheTextAndACursorBlockWhenSelected)
{
    ADisplay display;
    // Bounds (20, 20, 200, 30) put the bottom edge at y 50.
    AEditText edit(ARect(20, 20, 200, 30), "abc", kJustifyTopLeft, nullptr, 24);
    edit.SetTextSizeInPixels(14);
    edit.SetEraseColor(kDisplayColorNavy);
    edit.Select(true);
    edit.SelectNextCharacter();
    edit.SelectNextCharacter();
    edit.SelectNextCharacter();  // end position: an 8-pixel block
    edit.Draw(display);
    // Drawing clears the dirty flag.
    EXPECT_FALSE(edit.IsDirty());

    // The state is saved after the text settings, so they stay on the display.
    const ADisplayState after = display.State();
    EXPECT_EQ(after.fJustification, kJustifyTopLeft);
    EXPECT_EQ(after.fTextHeight, 14);

    // Text area: bounds less the selection line (1) and 4 more; the block starts one text
    // height below its top and reaches the bounds' bottom.
    const ARect area(25, 25, 190, 20);
    // The block begins right after the drawn text: 25 plus the width of 'abc'.
    const int left = area.Left() + display.StringWidth("abc");
    // Top 25 + 14 = 39, height 50 - 39 = 11, width 8.
    const ARect block(left, area.Top() + 14, 8, 50 - (area.Top() + 14));
    EXPECT_TRUE(WidgetTest::AllOf(display, block, kDisplayColorWhite));
    // Pixels just right of the block and in the text line above it keep the navy ground, which
    // shows the block is exactly 8 wide and starts below the text.
    EXPECT_TRUE(WidgetTest::IsColour(display, block.Right() + 1, block.Top() + 2, kDisplayColorNavy));
    EXPECT_TRUE(WidgetTest::IsColour(display, block.Left() + 2, block.Top() - 14 + 1, kDisplayColorNavy));

    // Not selected: no block.
    ADisplay plain;
    AEditText unselected(ARect(20, 20, 200, 30), "abc", kJustifyTopLeft, nullptr, 24);
    unselected.SetTextSizeInPixels(14);
    unselected.SetEraseColor(kDisplayColorNavy);
    // Moving to the last character and then one step on puts the cursor on the end position as
    // before, but this field is never selected.
    unselected.SelectLastCharacter();
    unselected.SelectNextCharacter();
    unselected.Draw(plain);
    // No white in the strip from y 40 to 50 means no cursor block was drawn.
    EXPECT_EQ(WidgetTest::CountOf(plain, ARect(20, 40, 200, 10), kDisplayColorWhite), 0);
}
