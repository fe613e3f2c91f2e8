// The categorized browse screen and its file rows over a browsing context of test files.

#include "../core/EditableObjectTestSupport.h"

#include "firmware/storage/ACategorizedBrowseScreen.h"
#include "firmware/storage/AFileWidget.h"

#include <memory>

using namespace EditableTest;

// Each test gets a fresh screen and context. The context is declared before the screen, so the
// screen is destroyed first and never outlives the context it browses.
class BrowseScreen : public EditableFixture
{
protected:
    // A context on n user files "patterns/F<nn>.tnpt" (and nothing else of the user store).
    AFileList::AContext* Files(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // Indexes below ten get a leading zero, so i=3 gives "F03" and i=12 gives "F12", and
            // the rows read F00, F01 and so on in the order the tests expect.
            const std::string name = (i < 10 ? "F0" : "F") + std::to_string(i);
            EXPECT_TRUE(TestSupport::WriteTextFile(UserFile("patterns/" + name + ".tnpt"), name));
        }
        // reset drops any context from an earlier call; the fixture owns the pointer
        // GetPatternList returns.
        context.reset(Manager().GetPatternList());
        // Only the user store is kept, so factory patterns never appear among the rows.
        context->FilterByFilesystem(User());
        return context.get();
    }

    // File rows are numbered 1 to 6, and row 0 is the category row.
    std::string Row(unsigned row) { return screen.FileCell(row).Name(); }

    std::unique_ptr<AFileList::AContext> context;
    ACategorizedBrowseScreen screen;
};

TEST_F(BrowseScreen, IsLaidOutAsSixFileRowsUnderTheCategoryRow)
{
    // Six file rows plus the category row make seven rows.
    EXPECT_EQ(6u, screen.NumObjectRows());
    EXPECT_EQ(7u, screen.NumRows());
    EXPECT_EQ(ARect(0, 29, 500, 25), screen.CategoryCell().Bounds());
    // Row r starts at y = 54 + 25*(r-1), directly under the category row that spans y 29 to 53.
    // For example, row 6 starts at y 179.
    for (unsigned row = 1; row <= 6; ++row)
        EXPECT_EQ(ARect(0, 54 + 25 * static_cast<int>(row - 1), 500, 25), screen.FileCell(row).Bounds()) << row;
    EXPECT_FALSE(screen.SelectRow(7, true));
}

TEST_F(BrowseScreen, WithoutAContextThereIsNothingToShowOrChoose)
{
    // BrowseObjects was never called, so the table is filled with no context at all.
    screen.PopulateTable();
    EXPECT_EQ(0, screen.MaxIndex());
    EXPECT_EQ(AHardwareFile::kInvalidFile, screen.SelectedObject());
    EXPECT_EQ(0u, screen.SelectObjectAtIndex(3));
    EXPECT_EQ("", Row(1));
}

TEST_F(BrowseScreen, AShortRangeLeavesRowsEmptyThatCannotBeSelected)
{
    screen.BrowseObjects(Files(3));
    EXPECT_EQ("F00", Row(1));
    EXPECT_EQ("F02", Row(3));
    EXPECT_EQ("", Row(4));
    EXPECT_FALSE(screen.SelectRow(4, true));
    EXPECT_EQ(0u, screen.SelectedRow());
    EXPECT_TRUE(screen.SelectRow(2, true));
    EXPECT_EQ(AHardwareFile("patterns/F01.tnpt", User()), screen.SelectedObject());

    // Stepping by one moves the top index to 1. F01 rises to row 1, and row 3 falls past the third
    // file.
    screen.Step(1);
    EXPECT_EQ("F01", Row(1));
    EXPECT_EQ("", Row(3));
    // Choosing index 2 scrolls it to the top row rather than moving the selection down the page.
    screen.SelectObjectAtIndex(2);
    EXPECT_EQ(2, screen.TopIndex());
    EXPECT_EQ("F02", Row(1));
    EXPECT_EQ(1u, screen.SelectedRow());
}

TEST_F(BrowseScreen, ALongRangeScrollsToAFullLastPage)
{
    screen.BrowseObjects(Files(20));
    // With 20 files on six rows, the last full page starts at 20 - 6 = 14.
    EXPECT_EQ(14, screen.MaxIndex());
    // Index 17 on a page starting at 14 lands on row 17 - 14 + 1 = 4.
    EXPECT_EQ(4u, screen.SelectObjectAtIndex(17));
    EXPECT_EQ(14, screen.TopIndex());
    EXPECT_EQ("F17", Row(4));
    EXPECT_EQ(AHardwareFile("patterns/F17.tnpt", User()), screen.SelectedObject());
    // A step far past the start stops at top index 0.
    screen.Step(-100);
    EXPECT_EQ(0, screen.TopIndex());
    EXPECT_EQ("F00", Row(1));
}

TEST_F(BrowseScreen, TheCategoryRowChoosesThePagesFirstFile)
{
    screen.BrowseObjects(Files(8));
    screen.Step(2);
    // With the top index at 2, the category row chooses index 2, which is F02.
    ASSERT_TRUE(screen.SelectRow(0, true));
    EXPECT_EQ(AHardwareFile("patterns/F02.tnpt", User()), screen.SelectedObject());
    EXPECT_EQ("Group: USER", screen.CategoryCell().Text());
}

TEST_F(BrowseScreen, ARowLeftOverAnEmptyPlaceChoosesTheFirstFile)
{
    screen.BrowseObjects(Files(3));
    ASSERT_TRUE(screen.SelectRow(3, true));
    // Row 3 held F02; after two steps it lies beyond the three files, so the selection falls back
    // to F00.
    screen.Step(2); // the third row now shows nothing
    EXPECT_EQ("", Row(3));
    EXPECT_EQ(AHardwareFile("patterns/F00.tnpt", User()), screen.SelectedObject());
}

TEST_F(BrowseScreen, AContextWithoutFilesShowsNoGroup)
{
    context.reset(Manager().GetPatternList());
    // No pattern is in this group, so the context holds no files.
    context->FilterByCategory("NOSUCHGROUP");
    screen.BrowseObjects(context.get());
    EXPECT_EQ("Group: <none>", screen.CategoryCell().Text());
    EXPECT_EQ("", Row(1));
}

TEST_F(BrowseScreen, DrawsIntoTheLcdImage)
{
    screen.BrowseObjects(Files(4));
    screen.SetTitle("BROWSE");
    screen.SelectRow(1, true);
    ADisplay display;
    screen.Display(display);
    EXPECT_FALSE(screen.IsDirty());
    // The selected row and the rows below it differ on the LCD.
    const juce::Image& image = display.Buffer();
    // x 250 is the middle of the 500-wide row, and y 41 is halfway down the category row; the
    // point is compared with the top-left corner.
    EXPECT_NE(image.getPixelAt(250, 29 + 12), image.getPixelAt(5, 0));
}

TEST(FileWidget, ShowsTheNameWithoutItsGroupAndClearsForNoFile)
{
    AFileWidget cell(ARect(0, 0, 200, 25), nullptr);
    // The "DRUMS." group prefix is cut from the shown name.
    cell.SetFile(AHardwareFile("patterns/DRUMS.Kick.tnpt", AFilesystem::kInvalidFilesystem));
    EXPECT_EQ("Kick", cell.Name());
    cell.SetFile(AHardwareFile::kInvalidFile);
    EXPECT_EQ("", cell.Name());
    EXPECT_EQ("", cell.IconName());

    // Copy assignment carries over both the name and the bounds.
    AFileWidget copy;
    cell.SetFileInfo(nullptr, "Snare");
    copy = cell;
    EXPECT_EQ("Snare", copy.Name());
    EXPECT_EQ(cell.Bounds(), copy.Bounds());
}
