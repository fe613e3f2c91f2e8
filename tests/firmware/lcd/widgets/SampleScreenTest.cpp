/*
 * Builds a whole 500 by 240 screen from the toolkit's widgets, draws it into an ADisplay and
 * checks a few landmark pixels. It then writes the frame as a PNG next to the test executable and
 * reads the file back. The widgets are parented by pointer to the background or header, and Draw
 * paints parents before children so later widgets cover them. An AImageManager is installed only
 * if none exists, and it is removed again only after the screen and display are gone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "WidgetTestSupport.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/lcd/widgets/AAdsrDisplay.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/display/ADrawCircle.h"
#include "firmware/lcd/display/ADrawHorizontalRect.h"
#include "firmware/lcd/controls/AEditText.h"
#include "firmware/lcd/widgets/AGaugePanel.h"
#include "firmware/lcd/widgets/AIconAndText.h"
#include "firmware/lcd/display/AImageManager.h"
#include "firmware/lcd/widgets/ALevelMeter.h"
#include "firmware/lcd/widgets/AMiniPad.h"
#include "firmware/lcd/widgets/AProgressLight.h"
#include "firmware/lcd/widgets/AScreenMultilineText.h"
#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/widgets/AScreenTable.h"
#include "firmware/lcd/widgets/AScreenText.h"
#include "firmware/lcd/widgets/AWarningLight.h"

namespace
{
    // A screen of the toolkit's widgets as a mode would show them: header, a song-entry table,
    // the velocity gauges, an envelope, a name field, pads and the level meter.
    struct SampleScreen
    {
        // Members are built in declaration order. tablePrototype is declared after table but is
        // used only in the body's Layout call, after every member exists.
        SampleScreen()
            : background(ARect(0, 0, 500, 240), nullptr, kDisplayColorMidnight),
              header(ARect(0, 0, 500, 29), &background, kDisplayColorSteelBlue),
              title(ARect(4, 0, 300, 29), "Song: Night Drive", kJustifyCentredLeft, &header),
              overload(ARect(440, 0, 14, 29), kMsgEngineOverload, &header),
              midi(ARect(456, 0, 14, 29), kMsgMidiInputActivity, &header),
              busy(ARect(472, 0, 14, 29), juce::Colours::orange, &header),
              location(ARect(300, 6, 130, 18), &header),
              table(ARect(6, 34, 158, 150), &background),
              tablePrototype(ARect(6, 34, 10, 0), "", nullptr),
              gauges(ARect(168, 34, 294, 100), &background),
              adsr(ARect(168, 138, 294, 46), &background),
              name(ARect(6, 188, 290, 24), "Night Drive", kJustifyTopLeft, &background, 24),
              message(ARect(6, 214, 290, 24), "Press SAVE to keep the song.", kJustifyCentredLeft, &background),
              meter(ARect(466, 34, 28, 199), &background)
        {
            title.SetTextSizeInPixels(16);
            overload.SetColor(kDisplayColorRed);
            midi.SetColor(kDisplayColorBrightGreen);
            // The lights erase to the header's colour, so an unlit slot blends into the header.
            overload.SetEraseColor(kDisplayColorSteelBlue);
            midi.SetEraseColor(kDisplayColorSteelBlue);
            busy.SetEraseColor(kDisplayColorSteelBlue);
            location.SetText("User");
            location.SetTextSizeInPixels(12);
            location.SetIcon(std::string("User"));
            location.SetIndent(0);

            // The prototype has no parent and serves only as the template the table's cells are
            // laid out from.
            tablePrototype.SetErase(true);
            tablePrototype.SetEraseColor(kDisplayColorNavy);
            tablePrototype.SetTextSizeInPixels(13);
            const unsigned long widths[3] = {24, 86, 44};
            table.Layout(&tablePrototype, widths, 2);
            const char* const patterns[6] = {"Intro", "Verse A", "Verse B", "Chorus", "Break", "Outro"};
            // Each of the 6 rows gets its number, a pattern name and "x" followed by an odd
            // number; row 2, for example, shows "3", "Verse B" and "x5".
            for (unsigned long row = 0; row < 6; ++row)
            {
                table.CellAt(row, 0)->SetText(std::to_string(row + 1));
                table.CellAt(row, 1)->SetText(patterns[row]);
                table.CellAt(row, 2)->SetText("x" + std::to_string(2 * row + 1));
            }
            table.SetJustificationForColumn(0, kJustifyCentred);
            table.SetJustificationForColumn(2, kJustifyCentredRight);
            table.SetTextColorForColumn(2, kDisplayColorGold);
            table.SetEraseColorForColumn(0, kDisplayColorDeepBlue);
            table.SelectCell(2, 1, true);
            table.ShowRowAndColumnAsSelected(true);

            // Gauge i gets 0.05 × i and 0.3 + 0.04 × i, so gauge 5 gets 0.25 and 0.5.
            for (int i = 0; i < AGaugePanel::kNumGauges; ++i)
                gauges.SetValue(i, 0.05f * static_cast<float>(i), 0.3f + 0.04f * static_cast<float>(i));
            gauges.SetColor(5, kDisplayColorGreen);

            adsr.SetErase(true);
            adsr.SetEraseColor(kDisplayColorPaleBlue);
            adsr.SetAttack(0.3f);
            adsr.SetDecay(0.6f);
            adsr.SetSustain(0.65f);
            adsr.SetRelease(0.8f);

            name.SetTextSizeInPixels(16);
            name.SetEraseColor(kDisplayColorInk);
            name.Select(true);
            // Moves the selected character forward twice from where Select leaves it.
            name.SelectNextCharacter();
            name.SelectNextCharacter();

            message.SetTextSizeInPixels(12);
            message.SetTextColor(kDisplayColorSkyBlue);

            const char* const groups[4] = {"kicks", "snares", "hats", "claps"};
            for (int i = 0; i < 4; ++i)
            {
                // Pads are 33 by 40 and spaced 42 apart from x 300, so pad 3 spans x 426 to 458.
                pads[i] = std::make_unique<AMiniPad>(ARect(300 + 42 * i, 190, 33, 40), i, i % 2 == 1, &background);
                pads[i]->SetGroup(groups[i]);
                pads[i]->SetDrawNoteLetter(true);
            }
            pads[1]->SetColor(kDisplayColorSteelBlue);

            meter.SetErase(true);
            meter.Update(0.5f, 0.35f, 0.9f, 0.6f);
        }

        // The template argument picks each warning light's shape: a disc for overload and a bar
        // for midi.
        void Draw(ADisplay& display)
        {
            // The background is handled first so that everything drawn after it paints over it.
            background.RedrawAll();
            background.Draw(display);
            header.Draw(display);
            title.Draw(display);
            overload.Draw<ADrawCircle>(display);
            midi.Draw<ADrawHorizontalRect>(display);
            busy.Draw(display);
            location.Draw(display);
            table.Draw(display);
            gauges.Draw(display);
            adsr.Draw(display);
            name.Draw(display);
            message.Draw(display);
            for (auto& pad : pads)
                pad->Draw(display);
            meter.Draw(display);
        }

        AScreenRect background;
        AScreenRect header;
        AScreenText title;
        AWarningLight overload;
        AWarningLight midi;
        AProgressLight busy;
        AIconAndText location;
        AScreenTable<AScreenText, 6, 3> table;
        AScreenText tablePrototype;
        AGaugePanel gauges;
        AAdsrDisplay adsr;
        AEditText name;
        AScreenMultilineText message;
        // The pads are made in the constructor's loop, each from its own index, and are held by
        // unique_ptr.
        std::unique_ptr<AMiniPad> pads[4];
        ALevelMeter meter;
    };

    // Resolves to the directory that holds the running test executable.
    juce::File OutputFolder()
    {
        return juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory();
    }
}

TEST(SampleScreen, DrawsTheToolkitAndWritesAPictureOfIt)
{
    std::unique_ptr<AImageManager> images;
    // An already installed manager is left in place and is not replaced.
    if (AImageManager::Installed() == nullptr)
    {
        images = std::make_unique<AImageManager>();
        AImageManager::Install(images.get());
    }
    {
        SampleScreen screen;
        // All three lights are switched on so the frame shows them lit.
        screen.overload.TurnOn();
        screen.midi.TurnOn();
        screen.busy.TurnOn();
        ADisplay display;
        screen.Draw(display);

        // A few landmarks: header, table highlight, a gauge fill and the meter's lit segment.
        EXPECT_TRUE(WidgetTest::IsColour(display, 250, 2, kDisplayColorSteelBlue));
        EXPECT_TRUE(WidgetTest::IsColour(display, 150, 84, kDisplayColorBrightGreen));
        // overload's disc sits at (443, 10) with diameter 8 inside its slot at x 440, so (447, 14)
        // is its middle.
        EXPECT_TRUE(WidgetTest::IsColour(display, 447, 14, kDisplayColorRed));
        EXPECT_TRUE(WidgetTest::AllOf(display, screen.meter.LeftSegment(17), kDisplayColorCyan));

        const juce::File picture = OutputFolder().getChildFile("lcd-sample-screen.png");
        // Deleting first keeps a file left from an earlier run from passing the read-back.
        picture.deleteFile();
        {
            juce::FileOutputStream stream(picture);
            ASSERT_TRUE(stream.openedOk());
            juce::PNGImageFormat png;
            ASSERT_TRUE(png.writeImageToStream(display.Buffer(), stream));
        }
        const juce::Image read = juce::ImageFileFormat::loadFrom(picture);
        ASSERT_TRUE(read.isValid());
        EXPECT_EQ(read.getWidth(), 500);
        EXPECT_EQ(read.getHeight(), 240);
        // PNG is lossless, so the pixel read back equals the buffer's.
        EXPECT_EQ(read.getPixelAt(250, 2), display.Buffer().getPixelAt(250, 2));
        std::cout << "LCD sample screen: " << picture.getFullPathName() << std::endl;
    }
    // Only a manager this test installed is uninstalled and freed.
    if (images)
    {
        AImageManager::Install(nullptr);
        images.reset();
    }
}
