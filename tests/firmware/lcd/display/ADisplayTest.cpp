/*
 * Checks ADisplay, a drawing surface backed by a JUCE image of 500 by 240 pixels unless another
 * size is given. It carries a state of pen position, line width, palette colours, justification
 * and text settings. The tests draw rectangles, lines, ellipses, triangles, text and images
 * through ADisplay, then read pixels straight from its Buffer. Clip regions are saved, reduced or
 * excluded, then restored. Text is compared against references drawn directly with JUCE using the
 * font the display leaves in its graphics context, which only holds the display's font after a
 * text call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/display/AImage.h"

namespace
{
// These colours equal palette entries 1, 0, 6, 14 and 13, so pixels can be compared with the
// display colours of those indices.
const juce::Colour kBlack(0, 0, 0);
const juce::Colour kWhite(255, 255, 255);
const juce::Colour kNavy(37, 60, 97);
const juce::Colour kRed(222, 41, 50);
const juce::Colour kGold(255, 232, 98);

juce::Colour Pixel(ADisplay& display, int x, int y)
{
    return display.Buffer().getPixelAt(x, y);
}

// Number of pixels in the rectangle that are not of the given colour.
int CountOtherThan(ADisplay& display, const ARect& r, juce::Colour colour)
{
    // The rectangle is half-open, covering Top to Bottom - 1 and Left to Right - 1, so an empty or
    // negative rectangle counts 0.
    int n = 0;
    for (int y = r.Top(); y < r.Bottom(); ++y)
        for (int x = r.Left(); x < r.Right(); ++x)
            n += Pixel(display, x, y) != colour ? 1 : 0;
    return n;
}

bool SameImages(const juce::Image& a, const juce::Image& b)
{
    // Sizes are compared first, so different-sized images never reach the pixel loop. The first
    // differing pixel ends the search.
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

// Number of separate horizontal bands of ink: the lines of text drawn.
int InkBands(ADisplay& display)
{
    // A row holds ink when any pixel is not black. A band starts at each ink row that follows a
    // row without ink. For example, ink on rows 3 to 8 and 10 to 14 gives 2, so this only works on
    // a display still black outside the text.
    const ASize size = display.Size();
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < size.fHeight; ++y)
    {
        bool ink = false;
        for (int x = 0; x < size.fWidth && !ink; ++x)
            ink = Pixel(display, x, y) != kBlack;
        if (ink && !inBand)
            ++bands;
        inBand = ink;
    }
    return bands;
}
} // namespace

TEST(ADisplay, FreshDisplays)
{
    ADisplay display;
    EXPECT_EQ(500, display.Size().fWidth);
    EXPECT_EQ(240, display.Size().fHeight);
    EXPECT_EQ(500, ADisplay::DisplaySize().fWidth);
    EXPECT_EQ(240, ADisplay::DisplaySize().fHeight);
    // The default display's Flush returns false, while one built with an explicit size returns
    // true. Both start entirely black.
    EXPECT_FALSE(display.Flush());
    EXPECT_EQ(0, CountOtherThan(display, ARect(0, 0, 500, 240), kBlack));
    EXPECT_FALSE(display.Buffer().hasAlphaChannel());

    ADisplay offscreen(ASize(484, 1088));
    EXPECT_EQ(484, offscreen.Size().fWidth);
    EXPECT_EQ(1088, offscreen.Size().fHeight);
    EXPECT_TRUE(offscreen.Flush());
    EXPECT_EQ(0, CountOtherThan(offscreen, ARect(0, 0, 484, 1088), kBlack));
}

TEST(ADisplay, DefaultState)
{
    ADisplay display;
    const ADisplayState state = display.State();
    EXPECT_EQ(0, state.fPenPosition.fX);
    EXPECT_EQ(0, state.fPenPosition.fY);
    EXPECT_EQ(1, state.fLineWidth);
    EXPECT_EQ(kDisplayColorNavy, state.fEraseColor);
    EXPECT_EQ(kDisplayColorBlack, state.fColor);
    EXPECT_EQ(kDisplayColorWhite, state.fTextColor);
    EXPECT_EQ(kJustifyLeft, state.fJustification);
    EXPECT_EQ(12, state.fTextHeight);
    EXPECT_EQ("Arial", state.fTypeface);
    EXPECT_EQ(kTextStyleBold, state.fTextStyle);
}

TEST(ADisplay, PaletteColours)
{
    const std::vector<juce::Colour> expected = {
        juce::Colour(255, 255, 255), juce::Colour(0, 0, 0),       juce::Colour(64, 64, 64),
        juce::Colour(203, 224, 241), juce::Colour(142, 212, 239), juce::Colour(99, 120, 155),
        juce::Colour(37, 60, 97),    juce::Colour(33, 60, 96),    juce::Colour(28, 45, 79),
        juce::Colour(77, 101, 134),  juce::Colour(21, 23, 33),    juce::Colour(102, 237, 96),
        juce::Colour(253, 229, 109), juce::Colour(255, 232, 98),  juce::Colour(222, 41, 50),
        juce::Colour(110, 255, 103), juce::Colour(138, 228, 255), juce::Colour(138, 153, 167),
        juce::Colour(154, 165, 181), juce::Colour(145, 145, 145),
    };
    ADisplay display;
    // Palette indices 0 to 19 each fill a 10-pixel square. Its centre is checked against the table
    // entry at the same index.
    for (int i = 0; i < 20; ++i)
    {
        display.SetColor(DisplayColors(i));
        display.FillRect(ARect(i * 10, 0, 10, 10));
        EXPECT_EQ(expected[size_t(i)], Pixel(display, i * 10 + 5, 5)) << "index " << i;
    }
    // Indices outside the palette draw white.
    for (int index : {20, 255, -1})
    {
        // Painting black first makes a white result come from this index's fill, not from the
        // previous pass.
        display.SetColor(kDisplayColorBlack);
        display.FillRect(ARect(0, 20, 10, 10));
        display.SetColor(DisplayColors(index));
        display.FillRect(ARect(0, 20, 10, 10));
        EXPECT_EQ(kWhite, Pixel(display, 5, 25)) << "index " << index;
    }
}

TEST(ADisplay, FillEraseAndFrameCoverExactPixels)
{
    ADisplay display;
    display.SetColor(kDisplayColorRed);
    display.FillRect(ARect(10, 10, 5, 3));
    EXPECT_EQ(0, CountOtherThan(display, ARect(10, 10, 5, 3), kRed));
    EXPECT_EQ(kBlack, Pixel(display, 9, 10));
    EXPECT_EQ(kBlack, Pixel(display, 15, 10));
    EXPECT_EQ(kBlack, Pixel(display, 10, 13));
    EXPECT_EQ(kBlack, Pixel(display, 10, 9));

    // EraseRect uses the erase colour, navy by default.
    display.EraseRect(ARect(30, 30, 4, 4));
    EXPECT_EQ(0, CountOtherThan(display, ARect(30, 30, 4, 4), kNavy));
    EXPECT_EQ(kBlack, Pixel(display, 34, 30));

    // A frame lies inside its rectangle, one line width thick.
    display.SetColor(kDisplayColorWhite);
    // The frame covers its outer ring of pixels: (50, 50) to (59, 57) is white, while (60, 50) and
    // (50, 58) outside it and the inside (51, 51, 8, 6) stay black.
    display.FrameRect(ARect(50, 50, 10, 8));
    for (const auto& p : std::vector<std::pair<int, int>>{{50, 50}, {59, 50}, {50, 57}, {59, 57}, {55, 50}, {50, 54}})
        EXPECT_EQ(kWhite, Pixel(display, p.first, p.second)) << p.first << "," << p.second;
    EXPECT_EQ(0, CountOtherThan(display, ARect(51, 51, 8, 6), kBlack));
    EXPECT_EQ(kBlack, Pixel(display, 60, 50));
    EXPECT_EQ(kBlack, Pixel(display, 50, 58));

    display.SetLineWidth(2);
    // With width 2 the ring is two pixels deep: 100 to 101 and 108 to 109. That leaves (102, 102,
    // 6, 6) untouched.
    display.FrameRect(ARect(100, 100, 10, 10));
    EXPECT_EQ(kWhite, Pixel(display, 101, 101));
    EXPECT_EQ(kWhite, Pixel(display, 108, 105));
    EXPECT_EQ(0, CountOtherThan(display, ARect(102, 102, 6, 6), kBlack));

    // Empty and negative rectangles draw nothing.
    ADisplay empty;
    empty.SetColor(kDisplayColorWhite);
    empty.FillRect(ARect(10, 10, 0, 5));
    empty.FillRect(ARect(10, 10, -5, 5));
    empty.FrameRect(ARect(10, 10, 5, 0));
    empty.EraseRect(ARect(10, 10, 5, -1));
    empty.FrameRect(ARect(20, 10, -5, 5));
    empty.SetLineWidth(3);
    empty.FrameRect(ARect(20, 10, 5, -5));
    empty.Ellipse(ARect(10, 10, -8, 8));
    empty.FillEllipse(ARect(10, 10, 8, -8));
    EXPECT_EQ(0, CountOtherThan(empty, ARect(0, 0, 30, 30), kBlack));
}

TEST(ADisplay, OnePixelLinesLeaveTheEndPixel)
{
    struct Case
    {
        APoint to;
        ARect painted; // empty when nothing is painted
    };
    // A one-pixel line paints from the smaller coordinate up to but not including the larger. From
    // x 10 to 20 it paints 10 to 19, and from 10 to 5 it paints 5 to 9. A line back to its start
    // paints nothing.
    const std::vector<Case> cases = {
        {APoint(20, 10), ARect(10, 10, 10, 1)},
        {APoint(5, 10), ARect(5, 10, 5, 1)},
        {APoint(10, 18), ARect(10, 10, 1, 8)},
        {APoint(10, 4), ARect(10, 4, 1, 6)},
        {APoint(10, 10), ARect()},
    };
    for (const Case& c : cases)
    {
        ADisplay display;
        display.SetColor(kDisplayColorWhite);
        display.MoveTo(APoint(10, 10));
        display.LineTo(c.to);
        const int expectedCount = c.painted.Width() * c.painted.Height();
        EXPECT_EQ(expectedCount, CountOtherThan(display, ARect(0, 0, 40, 40), kBlack)) << c.to.fX << "," << c.to.fY;
        EXPECT_EQ(0, CountOtherThan(display, c.painted, kWhite));
        // LineTo leaves the pen where MoveTo put it.
        EXPECT_EQ(10, display.State().fPenPosition.fX);
        EXPECT_EQ(10, display.State().fPenPosition.fY);
    }
}

TEST(ADisplay, WideAndSlantedLinesGoThroughDrawLine)
{
    ADisplay display;
    display.SetColor(kDisplayColorWhite);
    display.SetLineWidth(2);
    display.MoveTo(APoint(10, 10));
    // With line width 2 the horizontal line also covers the row above, y 9, and the pen still
    // stays at x 10.
    display.LineTo(APoint(10, 10));
    display.LineTo(APoint(30, 10));
    EXPECT_NE(kBlack, Pixel(display, 20, 10));
    EXPECT_NE(kBlack, Pixel(display, 20, 9));
    EXPECT_EQ(10, display.State().fPenPosition.fX);

    ADisplay slanted;
    slanted.SetColor(kDisplayColorWhite);
    slanted.MoveTo(APoint(0, 0));
    slanted.LineTo(APoint(20, 20));
    // The 45-degree line passes through (10, 10) but leaves (15, 5), off the diagonal, black.
    EXPECT_NE(kBlack, Pixel(slanted, 10, 10));
    EXPECT_EQ(kBlack, Pixel(slanted, 15, 5));
}

TEST(ADisplay, PointUsesThePenColourAfterText)
{
    ADisplay display;
    display.SetColor(kDisplayColorRed);
    display.SetTextColor(kDisplayColorWhite);
    display.DrawText(ARect(0, 0, 100, 20), "Hello");
    // DrawText used the white text colour, but DrawPoint uses the red pen colour and paints
    // exactly one pixel.
    display.DrawPoint(APoint(200, 100));
    EXPECT_EQ(kRed, Pixel(display, 200, 100));
    EXPECT_EQ(1, CountOtherThan(display, ARect(190, 90, 20, 20), kBlack));
}

TEST(ADisplay, EraseFillsOnlyTheClipRegion)
{
    ADisplay display;
    display.SaveClipRegion();
    display.ReduceClipRegion(ARect(10, 10, 20, 20));
    const ARect clip = display.ClipBounds();
    EXPECT_TRUE(clip == ARect(10, 10, 20, 20));
    // Erase with a colour fills only the current clip and leaves the stored erase colour at navy.
    display.Erase(kDisplayColorGold);
    EXPECT_EQ(0, CountOtherThan(display, ARect(10, 10, 20, 20), kGold));
    EXPECT_EQ(kBlack, Pixel(display, 9, 15));
    EXPECT_EQ(kBlack, Pixel(display, 30, 15));
    EXPECT_EQ(kDisplayColorNavy, display.State().fEraseColor);

    // Drawing outside the clip region is cut off.
    display.SetColor(kDisplayColorWhite);
    display.FillRect(ARect(0, 0, 100, 100));
    EXPECT_EQ(kBlack, Pixel(display, 50, 50));
    EXPECT_EQ(kWhite, Pixel(display, 15, 15));

    // Restoring gives back the full 500 by 240 clip, so the next Erase covers everything.
    display.RestoreSavedClipRegion();
    EXPECT_TRUE(display.ClipBounds() == ARect(0, 0, 500, 240));
    display.Erase(kDisplayColorRed);
    EXPECT_EQ(0, CountOtherThan(display, ARect(0, 0, 500, 240), kRed));
}

TEST(ADisplay, ExcludedRectanglesAreNotPainted)
{
    ADisplay display;
    display.SaveClipRegion();
    // The excluded 5 by 5 square stays black while the pixels next to it, (9, 9) and (15, 15), are
    // filled.
    display.ExcludeClipBounds(ARect(10, 10, 5, 5));
    display.SetColor(kDisplayColorWhite);
    display.FillRect(ARect(0, 0, 30, 30));
    EXPECT_EQ(0, CountOtherThan(display, ARect(10, 10, 5, 5), kBlack));
    EXPECT_EQ(kWhite, Pixel(display, 9, 9));
    EXPECT_EQ(kWhite, Pixel(display, 15, 15));
    display.RestoreSavedClipRegion();
    display.FillRect(ARect(0, 0, 30, 30));
    EXPECT_EQ(0, CountOtherThan(display, ARect(0, 0, 30, 30), kWhite));
}

TEST(ADisplay, InvertColorsAndState)
{
    ADisplay display;
    display.SetColor(kDisplayColorRed);
    display.SetEraseColor(kDisplayColorGold);
    // InvertColors swaps the pen and erase colours, so calling it twice restores them.
    display.InvertColors();
    EXPECT_EQ(kDisplayColorGold, display.State().fColor);
    EXPECT_EQ(kDisplayColorRed, display.State().fEraseColor);
    display.InvertColors();
    EXPECT_EQ(kDisplayColorRed, display.State().fColor);
    EXPECT_EQ(kDisplayColorGold, display.State().fEraseColor);

    const ADisplayState saved = display.State();
    display.MoveTo(APoint(7, 8));
    display.SetLineWidth(3);
    display.SetColor(kDisplayColorGreen);
    display.SetEraseColor(kDisplayColorInk);
    display.SetTextColor(kDisplayColorCyan);
    display.SetJustification(kJustifyCentred);
    display.SetTextHeight(20);
    display.SetTypeface("Courier");
    display.SetTextStyle(kTextStylePlain);
    // SetState restores every field at once, including the pen position, typeface and style.
    display.SetState(saved);
    const ADisplayState restored = display.State();
    EXPECT_EQ(0, restored.fPenPosition.fX);
    EXPECT_EQ(0, restored.fPenPosition.fY);
    EXPECT_EQ(1, restored.fLineWidth);
    EXPECT_EQ(kDisplayColorRed, restored.fColor);
    EXPECT_EQ(kDisplayColorGold, restored.fEraseColor);
    EXPECT_EQ(kDisplayColorWhite, restored.fTextColor);
    EXPECT_EQ(kJustifyLeft, restored.fJustification);
    EXPECT_EQ(12, restored.fTextHeight);
    EXPECT_EQ("Arial", restored.fTypeface);
    EXPECT_EQ(kTextStyleBold, restored.fTextStyle);
}

TEST(ADisplay, EllipsesAndTriangles)
{
    ADisplay display;
    display.SetColor(kDisplayColorWhite);
    display.FillEllipse(ARect(10, 10, 20, 20));
    EXPECT_EQ(kWhite, Pixel(display, 20, 20));
    EXPECT_EQ(kBlack, Pixel(display, 10, 10));
    EXPECT_EQ(kBlack, Pixel(display, 31, 20));

    // The outline leaves the centre (60, 20) black but paints the top of the circle at (60, 10).
    display.Ellipse(ARect(50, 10, 20, 20));
    EXPECT_EQ(kBlack, Pixel(display, 60, 20));
    EXPECT_NE(kBlack, Pixel(display, 60, 10));

    // The long edge runs from (120, 10) to (100, 30), where x + y = 130. Point (103, 13) sums to
    // 116 and lies inside, while (117, 27) sums to 144 and lies outside.
    display.FillTriangle(100.0f, 10.0f, 120.0f, 10.0f, 100.0f, 30.0f);
    EXPECT_EQ(kWhite, Pixel(display, 103, 13));
    EXPECT_EQ(kBlack, Pixel(display, 117, 27));
}

TEST(ADisplay, TextUsesTheEmbeddedBoldTypeface)
{
    ADisplay display;
    const std::string text = "Pattern 01";
    // Before any text the context holds JUCE's default font.
    EXPECT_EQ(juce::Font().getStringWidth(text), display.StringWidth(text));

    display.SetTextColor(kDisplayColorGold);
    display.DrawText(ARect(20, 20, 200, 20), text);
    const juce::Font font = display.GetGraphics().getCurrentFont();
    // The default Arial in bold is drawn with the Liberation Sans Bold face. StringWidth then
    // matches the width in the current font.
    EXPECT_EQ("Liberation Sans", font.getTypefaceName().toStdString());
    EXPECT_EQ("Bold", font.getTypefaceStyle().toStdString());
    EXPECT_FLOAT_EQ(12.0f, font.getHeight());
    EXPECT_TRUE(font.isBold());
    EXPECT_EQ(font.getStringWidth(text), display.StringWidth(text));
    EXPECT_GT(display.StringWidth(text), 40);

    // Ink only inside the rectangle, and in the text colour where fully covered.
    EXPECT_GT(CountOtherThan(display, ARect(20, 20, 200, 20), kBlack), 20);
    // These three checks together show no ink above, below or left of the text rectangle.
    EXPECT_EQ(0, CountOtherThan(display, ARect(0, 0, 500, 20), kBlack));
    EXPECT_EQ(0, CountOtherThan(display, ARect(0, 40, 500, 200), kBlack));
    EXPECT_EQ(0, CountOtherThan(display, ARect(0, 0, 20, 240), kBlack));
    int gold = 0;
    for (int y = 20; y < 40; ++y)
        for (int x = 20; x < 220; ++x)
            gold += Pixel(display, x, y) == kGold ? 1 : 0;
    EXPECT_GT(gold, 5);

    // A plain style uses the regular face; the typeface name is matched without case.
    display.SetTextStyle(kTextStylePlain);
    // The lower-case "arial" still selects Liberation Sans, and the plain style picks the Regular
    // face.
    display.SetTypeface("arial");
    display.DrawText(ARect(20, 60, 200, 20), text);
    EXPECT_EQ("Liberation Sans", display.GetGraphics().getCurrentFont().getTypefaceName().toStdString());
    EXPECT_EQ("Regular", display.GetGraphics().getCurrentFont().getTypefaceStyle().toStdString());
}

TEST(ADisplay, TextGoesToJuceWithTheStateSettings)
{
    // The display hands its rectangle, font, colour and justification to JUCE; a
    // reference drawn directly with those settings must match pixel for pixel.
    struct Case
    {
        ARect rect;
        DisplayJustify justification;
        int height;
        std::string text;
        bool multiline;
    };
    const std::vector<Case> cases = {
        {ARect(10, 10, 200, 20), kJustifyLeft, 12, "Kick 01", false},
        {ARect(10, 10, 200, 20), kJustifyCentred, 16, "Snare", false},
        {ARect(10, 10, 200, 20), kJustifyCentredRight, 18, "120.0 BPM", false},
        {ARect(10, 10, 60, 20), kJustifyCentredLeft, 12, "A name far too long for its field", false},
        {ARect(10, 10, 120, 100), kJustifyCentred, 12, "Do you want to save the changes to this pattern?", true},
        {ARect(10, 10, 120, 100), kJustifyTopLeft, 12, "one\ntwo\r\nthree", true},
    };
    for (const Case& c : cases)
    {
        ADisplay display;
        display.SetTextColor(kDisplayColorSkyBlue);
        display.SetJustification(c.justification);
        display.SetTextHeight(c.height);
        if (c.multiline)
            display.DrawMultilineText(c.rect, c.text);
        else
            display.DrawText(c.rect, c.text);
        const juce::Font used = display.GetGraphics().getCurrentFont();
        EXPECT_FLOAT_EQ(float(c.height), used.getHeight());

        juce::Image reference(juce::Image::RGB, 500, 240, true, juce::SoftwareImageType());
        juce::Graphics g(reference);
        g.setFont(used);
        // This is the palette's sky blue, entry 4, matching SetTextColor above. DisplayJustify
        // values are passed straight in as JUCE justification flags.
        g.setColour(juce::Colour(142, 212, 239));
        if (c.multiline)
            g.drawFittedText(c.text, c.rect.Left(), c.rect.Top(), c.rect.Width(), c.rect.Height(),
                             juce::Justification(c.justification), 10, 0.7f);
        else
            g.drawText(c.text, c.rect.Left(), c.rect.Top(), c.rect.Width(), c.rect.Height(),
                       juce::Justification(c.justification), true);
        EXPECT_TRUE(SameImages(reference, display.Buffer())) << c.text;
    }
}

TEST(ADisplay, LongTextEndsInAnEllipsis)
{
    const std::string text = "A name far too long for its field";
    ADisplay display;
    display.DrawText(ARect(0, 0, 60, 20), text);
    EXPECT_EQ(0, CountOtherThan(display, ARect(60, 0, 440, 240), kBlack));

    // The same text merely cut off at the rectangle looks different.
    juce::Image cut(juce::Image::RGB, 500, 240, true, juce::SoftwareImageType());
    juce::Graphics g(cut);
    g.setFont(display.GetGraphics().getCurrentFont());
    g.setColour(juce::Colours::white);
    // This reference uses left justification with ellipses off. Its differing from the display
    // shows that the display's text ends in an ellipsis rather than being clipped.
    g.drawText(text, 0, 0, 60, 20, juce::Justification(1), false);
    EXPECT_FALSE(SameImages(cut, display.Buffer()));
}

TEST(ADisplay, MultilineTextLimits)
{
    // Without line breaks: fitted on at most ten lines.
    std::string words;
    for (int i = 0; i < 150; ++i)
        words += "word ";
    ADisplay fitted(ASize(200, 400));
    // With 150 words in a 60-pixel-wide field, the fitted text stops at ten lines even though 400
    // pixels of height remain.
    fitted.DrawMultilineText(ARect(0, 0, 60, 400), words);
    EXPECT_EQ(10, InkBands(fitted));

    ADisplay few(ASize(200, 400));
    few.DrawMultilineText(ARect(0, 0, 60, 400), "one two three");
    EXPECT_LE(InkBands(few), 3);
    EXPECT_GE(InkBands(few), 1);

    // With line feeds: every line, even past the rectangle's bottom.
    std::string lines;
    for (int i = 1; i <= 11; ++i)
        lines += std::string(size_t(i % 3) + 1, 'o') + (i < 11 ? "\n" : "");
    ADisplay byLine(ASize(200, 400));
    byLine.SetJustification(kJustifyTopLeft);
    byLine.DrawMultilineText(ARect(0, 0, 100, 60), lines);
    EXPECT_EQ(11, InkBands(byLine));
}

TEST(ADisplay, ImagesDrawAtTheirSizeAndScaled)
{
    auto* picture = new juce::Image(juce::Image::RGB, 4, 3, false, juce::SoftwareImageType());
    picture->clear(picture->getBounds(), juce::Colour(10, 200, 30));
    picture->setPixelAt(0, 0, juce::Colour(250, 0, 0));
    const AImage image(picture);

    ADisplay display;
    // The 4 by 3 image drawn at (100, 50) covers x 100 to 103 and y 50 to 52, which is why (104,
    // 52) and (103, 53) stay black.
    display.DrawImageAt(image, APoint(100, 50));
    EXPECT_EQ(juce::Colour(250, 0, 0), Pixel(display, 100, 50));
    EXPECT_EQ(juce::Colour(10, 200, 30), Pixel(display, 103, 52));
    EXPECT_EQ(kBlack, Pixel(display, 104, 52));
    EXPECT_EQ(kBlack, Pixel(display, 103, 53));

    // The whole image is scaled into 40 by 30, so (241, 120) lies past its right edge.
    display.DrawImage(image, ARect(200, 100, 40, 30));
    EXPECT_EQ(juce::Colour(10, 200, 30), Pixel(display, 230, 120));
    EXPECT_EQ(kBlack, Pixel(display, 241, 120));

    // Only the 2 by 2 source area at (1, 1), which has no red pixel, is scaled into 20 by 20.
    display.DrawImage(image, ARect(1, 1, 2, 2), ARect(300, 100, 20, 20));
    EXPECT_EQ(juce::Colour(10, 200, 30), Pixel(display, 310, 110));

    // No image, nothing drawn.
    ADisplay blank;
    // Null images, whether inside an AImage or passed as a raw pointer, draw nothing.
    const AImage none(static_cast<juce::Image*>(nullptr));
    blank.DrawImageAt(none, APoint(10, 10));
    blank.DrawImage(none, ARect(0, 0, 50, 50));
    blank.DrawImage(static_cast<const juce::Image*>(nullptr), ARect(0, 0, 5, 5), ARect(0, 0, 50, 50));
    EXPECT_EQ(0, CountOtherThan(blank, ARect(0, 0, 100, 100), kBlack));
}
