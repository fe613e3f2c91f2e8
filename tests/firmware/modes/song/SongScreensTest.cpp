// Song mode's screens as widget tables and pictures: placeholders, rows, the missing-pattern
// colour, selection, the time display and the triangle.

#include "firmware/lcd/display/ADisplay.h"
#include "firmware/modes/song/screens/AAuditionSongScreen.h"
#include "firmware/modes/song/screens/AEditSongScreen.h"
#include "firmware/modes/song/screens/ATriangle.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <string>

namespace
{
    // Writes the display's buffer as a PNG under TANDOR_SONG_PNG_DIR for a person to look at. The
    // old file is deleted first because a JUCE FileOutputStream appends to a file that already
    // exists. A failed ASSERT here returns only from this helper, so the calling test runs on.
    void SavePng(ADisplay& display, const std::string& name)
    {
        const juce::File picture = juce::File(TANDOR_SONG_PNG_DIR).getChildFile(name);
        picture.deleteFile();
        juce::FileOutputStream stream(picture);
        ASSERT_TRUE(stream.openedOk());
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(display.Buffer(), stream));
    }

    // The colours of a rectangle's pixels, row by row.
    std::vector<juce::uint32> Pixels(ADisplay& display, const ARect& r)
    {
        // The right and bottom edges are exclusive. Two rectangles' lists compare equal only when
        // every pixel matches in the same order.
        std::vector<juce::uint32> pixels;
        for (int y = r.Top(); y < r.Bottom(); ++y)
            for (int x = r.Left(); x < r.Right(); ++x)
                pixels.push_back(display.Buffer().getPixelAt(x, y).getARGB());
        return pixels;
    }

    // Collects the four column texts of one row in column order, so a whole row can be compared in
    // one expectation.
    std::vector<std::string> Row(const AScreenTable<AScreenText, 6, 4>& table, unsigned long row)
    {
        std::vector<std::string> texts;
        for (unsigned long column = 0; column < 4; ++column)
            texts.push_back(table.CellAt(row, column)->Text());
        return texts;
    }

    class SongScreens : public ::testing::Test
    {
    protected:
        // Keeps JUCE's GUI side set up for as long as each test runs, before any screen or display
        // is made.
        juce::ScopedJuceInitialiser_GUI fJuce;
    };
}

// The edit screen shows six entry rows and the audition screen three. The pattern column, at 404
// pixels, takes most of the table's 501.
TEST_F(SongScreens, FreshScreensShowTheirPlaceholders)
{
    AEditSongScreen edit;
    AAuditionSongScreen audition;
    EXPECT_EQ("<no song>", edit.SongName().Text());
    EXPECT_EQ(" EDIT", edit.Header().Title().Text());
    EXPECT_EQ(6, edit.NumberOfDisplayedPatterns());
    EXPECT_EQ("Part", edit.HeaderTable().CellAt(0, 0)->Text());
    EXPECT_EQ("Pattern", edit.HeaderTable().CellAt(0, 1)->Text());
    EXPECT_EQ("Loops", edit.HeaderTable().CellAt(0, 2)->Text());
    EXPECT_EQ("no song", audition.SongName().Text());
    EXPECT_EQ(" AUDITION SONG", audition.Header().Title().Text());
    EXPECT_EQ("001", audition.Bar().Text());
    EXPECT_EQ("01", audition.Beat().Text());
    EXPECT_EQ(3, audition.NumberOfDisplayedPatterns());
    // The entry table is 501 pixels wide with 25-pixel rows.
    EXPECT_EQ(501, edit.PatternTable().Bounds().Width());
    EXPECT_EQ(25, edit.PatternTable().CellAt(1, 1)->Bounds().Height());
    EXPECT_EQ(404, edit.PatternTable().CellAt(0, 1)->Bounds().Width());
}

// Both screens take the same calls through ASongScreen. Row 3 shows on the edit screen only, since
// the audition screen displays three rows. Row 6 lies past both screens, so that call changes no
// cell.
TEST_F(SongScreens, RowsFillTheirCellsAndIgnoreRowsNotShown)
{
    AEditSongScreen edit;
    AAuditionSongScreen audition;
    for (ASongScreen* screen : {static_cast<ASongScreen*>(&edit), static_cast<ASongScreen*>(&audition)})
    {
        screen->SetPatternPart(3, "4");
        screen->SetPatternName(3, "Groove", true);
        screen->SetPatternRepeatCount(3, "2", "1");
        screen->SetPatternPart(6, "7"); // beyond every screen: nothing
    }
    EXPECT_EQ((std::vector<std::string>{"4", "Groove", "2", "1"}), Row(edit.PatternTable(), 3));
    for (unsigned long column = 0; column < 4; ++column)
        EXPECT_EQ("", audition.PatternTable().CellAt(3, column)->Text());
    // The time reaches the audition screen only.
    edit.SetTime("-002", "03");
    audition.SetTime(" 012", "04");
    EXPECT_EQ(" 012", audition.Bar().Text());
    EXPECT_EQ("04", audition.Beat().Text());
}

// Row 1 names a pattern that cannot be found and is drawn red. The same text marked as present
// turns white. Comparing the cell's pixels before and after shows that the colour reached the
// picture, not only the widget.
TEST_F(SongScreens, AMissingPatternIsRed)
{
    AEditSongScreen edit;
    ADisplay display;
    edit.SetSongName("My Song");
    edit.SetPatternPart(0, "1");
    edit.SetPatternName(0, "Intro", true);
    edit.SetPatternRepeatCount(0, "2", "");
    edit.SetPatternPart(1, "2");
    edit.SetPatternName(1, "Gone", false);
    edit.SetPatternPart(2, "3");
    edit.SetPatternName(2, "< New >", true);
    edit.Display(display);
    SavePng(display, "song_edit_missing.png");
    EXPECT_EQ(kDisplayColorRed, edit.PatternTable().CellAt(1, 1)->TextColor());
    const ARect cell = edit.PatternTable().CellAt(1, 1)->Bounds();
    const std::vector<juce::uint32> red = Pixels(display, cell);
    edit.SetPatternName(1, "Gone", true);
    EXPECT_EQ(kDisplayColorWhite, edit.PatternTable().CellAt(1, 1)->TextColor());
    edit.Display(display);
    EXPECT_NE(red, Pixels(display, cell));
}

// Draws start and end markers around one entry and saves the picture. Only the entry's name is
// checked; the rest is for looking at.
TEST_F(SongScreens, TheAuditionScreenDraws)
{
    AAuditionSongScreen audition;
    ADisplay display;
    audition.SetSongName("Chain");
    audition.SetPatternName(0, ">> Start", true);
    audition.SetPatternPart(1, "1");
    audition.SetPatternName(1, "OneBar", true);
    audition.SetPatternRepeatCount(1, "2", "1");
    audition.SetPatternName(2, ">> End", true);
    audition.Display(display);
    SavePng(display, "song_audition.png");
    EXPECT_EQ("OneBar", audition.PatternTable().CellAt(1, 1)->Text());
}

// Selecting one widget clears whichever was selected before, across the song name, the table cells
// and the F buttons. A row past the table (6) answers false and leaves the earlier selection in
// place.
TEST_F(SongScreens, SelectionIsExclusive)
{
    AEditSongScreen edit;
    EXPECT_TRUE(edit.SelectSongName(0, true));
    EXPECT_TRUE(edit.SongName().Selected());
    EXPECT_TRUE(edit.SelectPatternName(2, true));
    EXPECT_FALSE(edit.SongName().Selected());
    EXPECT_TRUE(edit.PatternTable().CellAt(2, 1)->Selected());
    EXPECT_FALSE(edit.SelectPatternName(6, true));
    EXPECT_TRUE(edit.PatternTable().CellAt(2, 1)->Selected());
    edit.SelectFButton(AScreen::kFButton1);
    EXPECT_FALSE(edit.PatternTable().CellAt(2, 1)->Selected());
    EXPECT_TRUE(edit.FButton(AScreen::kFButton1)->Selected());
    EXPECT_TRUE(edit.SelectPatternRepeatCount(0, true));
    EXPECT_FALSE(edit.FButton(AScreen::kFButton1)->Selected());

    AAuditionSongScreen audition;
    audition.SelectSongName(0, true);
    EXPECT_TRUE(audition.SongName().Selected());
    audition.SelectFButton(AScreen::kFButton2);
    EXPECT_FALSE(audition.SongName().Selected());
    EXPECT_TRUE(audition.SelectPatternName(0, true));
}

// A cell given an identifier other than kNoIdentifier can be dragged, and negative values such as
// -2 count as identifiers.
TEST_F(SongScreens, CellIdentifiersMakeCellsDraggable)
{
    AEditSongScreen edit;
    edit.SetSongNameIdentifier(-19);
    edit.SetPatternNameIdentifier(5, -2);
    edit.SetPatternRepeatIdentifier(0, AScreenWidget::kNoIdentifier);
    EXPECT_EQ(-19, edit.SongName().Identifier());
    EXPECT_EQ(-2, edit.PatternTable().CellAt(5, 1)->Identifier());
    EXPECT_TRUE(edit.PatternTable().CellAt(5, 1)->IsDragable());
    EXPECT_FALSE(edit.PatternTable().CellAt(0, 2)->IsDragable());
}

// The triangle fills a 10 by 9 rectangle and points right. Column 1 is covered from row 1 to row
// 7, and the tip sits at (8, 4). The top edge at (5, 0) and the bottom-right corner (8, 8) stay
// background, and drawing also clears its dirty flag.
TEST_F(SongScreens, TheTrianglePointsRight)
{
    ADisplay display;
    display.Buffer().clear(display.Buffer().getBounds(), juce::Colours::black);
    ATriangle triangle(ARect(0, 0, 10, 9), nullptr);
    triangle.Draw(display);
    const juce::Image& image = display.Buffer();
    const juce::Colour background = image.getPixelAt(5, 0);
    for (const auto& point : {std::pair<int, int>{1, 1}, {9 - 1, 4}, {1, 8 - 1}, {1, 4}, {5, 2}})
        EXPECT_NE(background, image.getPixelAt(point.first, point.second)) << point.first << "," << point.second;
    EXPECT_EQ(background, image.getPixelAt(8, 8));
    EXPECT_FALSE(triangle.IsDirty());
}
