// The kit screens on their own: the edit screen's layout and screen types, the audition
// screen's keyboard of pads, the keyspan screen's range, and the one selection each keeps
// among its fields and soft keys.

#include "TempHome.h"

#include "firmware/core/firmware/AFirmware.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/display/AImageManager.h"
#include "firmware/lcd/widgets/AScreenHeader.h"
#include "firmware/lcd/controls/AScreenButton.h"
#include "firmware/modes/kit/mode/AAuditionKitScreen.h"
#include "firmware/modes/kit/mode/AEditKitScreen.h"
#include "firmware/modes/kit/mode/AKeyspanKitScreen.h"

#include <gtest/gtest.h>

#include <memory>

// Checks the edit, audition and keyspan kit screens without a running firmware. It covers widget
// bounds and default texts, which of the edit screen's four panels is visible and reached by
// clicks for each screen type, how a selected field and a selected soft key exclude each other,
// and that each screen paints into an LCD buffer. A fixture installs an image manager for the
// length of a test when none is installed, and this stream operator makes a failed rectangle
// comparison print its four numbers.
static std::ostream& operator<<(std::ostream& stream, const ARect& rect)
{
    return stream << "(" << rect.Left() << ", " << rect.Top() << ", " << rect.Width() << ", " << rect.Height() << ")";
}

namespace
{
    // The fixture owns an image manager only when the process has none installed; TearDown removes
    // just the one it installed, so a manager installed elsewhere stays in place across tests.
    class KitScreens : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (AImageManager::Installed() == nullptr)
            {
                fImages.reset(new AImageManager());
                AImageManager::Install(fImages.get());
            }
        }
        void TearDown() override
        {
            if (fImages)
            {
                // Uninstalls before freeing, so the installed pointer never refers to a destroyed
                // manager.
                AImageManager::Install(nullptr);
                fImages.reset();
            }
        }
        std::unique_ptr<AImageManager> fImages;
    };

    // Takes a zero-based soft-key index: the tests below treat kFButton1 as 0, kFButton2 as 1 and
    // kFButton3 as 2.
    bool FButtonSelected(const AScreen& screen, int index)
    {
        return screen.FButton(static_cast<AScreen::FButtonIndex>(index))->Selected();
    }
}

TEST_F(KitScreens, TheEditScreenLaysOutItsRowsAndPanels)
{
    AEditKitScreen screen;
    // Each row pairs a label with the actual and expected bounds, so a failing row reports which
    // widget moved and where it ended up.
    const struct
    {
        const char* what;
        ARect bounds;
        ARect expected;
    } rows[] = {
        {"kit name", screen.KitName().Bounds(), ARect(80, 0, 376, 29)},
        {"pad name", screen.PadName().Bounds(), ARect(40, 29, 40, 28)},
        {"sample name", screen.SampleName().Bounds(), ARect(141, 29, 359, 28)},
        {"bank value", screen.BankValue().Bounds(), ARect(50, 57, 30, 24)},
        {"group name", screen.GroupName().Bounds(), ARect(141, 57, 359, 24)},
        {"layer value", screen.LayerValue().Bounds(), ARect(12, 106, 25, 40)},
        {"volume gauge", screen.VolumeGauge().Bounds(), ARect(66, 106, 30, 60)},
        {"pan gauge", screen.PanGauge().Bounds(), ARect(122, 121, 60, 30)},
        {"pitch gauge", screen.PitchGauge().Bounds(), ARect(208, 106, 30, 60)},
        {"envelope", screen.Envelope().Bounds(), ARect(175, 103, 323, 68)},
        {"waveform", screen.WaveDisplay().Bounds(), ARect(51, 81, 449, 100)},
        {"velocity gauge", screen.VelocityGauge().Bounds(), ARect(76, 101, 16, 70)},
        {"layer gauges", screen.LayerGauges().Bounds(), ARect(102, 81, 398, 100)},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.expected, row.bounds) << row.what << ": " << row.bounds;
    // These are the texts a freshly built edit screen shows before any pad is set; the sample name
    // keeps its trailing space.
    EXPECT_EQ("<none>", screen.KitName().Text());
    EXPECT_EQ("no pad", screen.PadName().Text());
    EXPECT_EQ("no sound ", screen.SampleName().Text());
    EXPECT_EQ("-1", screen.LayerValue().Text());
}

TEST_F(KitScreens, EachScreenTypeShowsOnlyItsPanelAlsoToClicks)
{
    AEditKitScreen screen;
    // Distinct identifiers let the hit tests below tell the volume gauge from the waveform.
    screen.SetVolumeIdentifierString("Volume", -6);
    screen.SetWaveDisplayIdentifier(-13);
    // The vector's order matches the screen types: type 0 is the volume gauge, 1 the envelope, 2
    // the waveform and 3 the layer gauges.
    const auto visible = [&screen]() {
        return std::vector<bool>({screen.VolumeGauge().IsVisible(), screen.Envelope().IsVisible(),
                                  screen.WaveDisplay().IsVisible(), screen.LayerGauges().IsVisible()});
    };
    // Freshly built, the panel that draws (type 1) is the only one clicks reach.
    EXPECT_EQ(1, screen.ScreenType());
    EXPECT_EQ(std::vector<bool>({false, true, false, false}), visible());
    screen.SetScreenType(0);
    // Read as left, top, width and height, (80, 130) lies inside both the volume gauge (x 66 to
    // 96, y 106 to 166) and the waveform (x 51 to 500, y 81 to 181), so the identifier that
    // answers shows which panel the screen type lets clicks reach.
    const AScreenWidget* hit = screen.ScreenWidgetAtPoint(APoint(80, 130));
    ASSERT_NE(nullptr, hit);
    EXPECT_EQ(-6, hit->Identifier());
    // Every type shows exactly one of the four panels.
    for (int type = 0; type < 4; ++type)
    {
        screen.SetScreenType(type);
        std::vector<bool> expected(4, false);
        expected[static_cast<size_t>(type)] = true;
        EXPECT_EQ(expected, visible()) << type;
    }
    // At the same point, with the waveform shown, the answer is -13 instead of -6.
    screen.SetScreenType(2);
    hit = screen.ScreenWidgetAtPoint(APoint(80, 130));
    ASSERT_NE(nullptr, hit);
    EXPECT_EQ(-13, hit->Identifier());
}

TEST_F(KitScreens, TheEditScreenKeepsOneSelectionAmongFieldsAndSoftKeys)
{
    AEditKitScreen screen;
    // A soft key is selected first so the test can see the field selection take it away.
    screen.SelectFButton(AScreen::kFButton2);
    screen.SelectPadName(true);
    EXPECT_TRUE(screen.PadName().Selected());
    EXPECT_FALSE(FButtonSelected(screen, 1));
    screen.SelectLayer(true);
    EXPECT_FALSE(screen.PadName().Selected());
    EXPECT_TRUE(screen.LayerValue().Selected());
    // An index of -1 clears the soft keys while the selected field stays selected.
    screen.SelectFButton(static_cast<AScreen::FButtonIndex>(-1)); // clears soft keys only
    EXPECT_TRUE(screen.LayerValue().Selected());
    screen.SelectFButton(AScreen::kFButton3);
    EXPECT_FALSE(screen.LayerValue().Selected());
    EXPECT_TRUE(FButtonSelected(screen, 2));

    // With the fourth argument false the sample name turns red; with it true, as below, it turns
    // white, while the pad name stays white either way.
    screen.SetPadInfo("C#0", "SNARE", "Crack", false, "3");
    EXPECT_EQ(kDisplayColorRed, screen.SampleName().TextColor());
    EXPECT_EQ(kDisplayColorWhite, screen.PadName().TextColor());
    EXPECT_EQ("C#0", screen.PadName().Text());
    EXPECT_EQ("SNARE", screen.GroupName().Text());
    EXPECT_EQ("3", screen.LayerValue().Text());
    screen.SetPadInfo("C#0", "SNARE", "Crack", true, "3");
    EXPECT_EQ(kDisplayColorWhite, screen.SampleName().TextColor());
}

TEST_F(KitScreens, TheAuditionScreenIsAKeyboardOfThirteenPads)
{
    // The title is the given word in upper case after " AUDITION ", as the last test also shows
    // with "Instrument".
    AAuditionKitScreen screen("Kit");
    // Thirteen pads are laid out as a keyboard: steps of 17 pixels with a double step after pads 4
    // and 11, and pads 1, 3, 6, 8 and 10 raised to y 100 where an octave's black keys sit.
    const int xs[] = {114, 131, 148, 165, 182, 216, 233, 250, 267, 284, 301, 318, 352};
    const int ys[] = {150, 100, 150, 100, 150, 150, 100, 150, 100, 150, 100, 150, 150};
    for (int pad = 0; pad < 13; ++pad)
    {
        EXPECT_EQ(xs[pad], screen.Pad(pad).Bounds().Left()) << pad;
        EXPECT_EQ(ys[pad], screen.Pad(pad).Bounds().Top()) << pad;
        EXPECT_EQ(std::to_string(pad), screen.Pad(pad).NumberText().Text());
        // Audition pads show only their number, no note letter.
        EXPECT_FALSE(screen.Pad(pad).DrawsNoteLetter());
    }
    EXPECT_EQ(ARect(0, 29, 500, 45), screen.KitName().Bounds());
    EXPECT_EQ("<no kit>", screen.KitName().Text());
    EXPECT_EQ(" AUDITION KIT", screen.Header().Title().Text());
    screen.SetBank(4);
    EXPECT_EQ("4", screen.BankValue().Text());

    screen.SelectFButton(AScreen::kFButton2);
    screen.SelectKitName(true);
    EXPECT_TRUE(screen.KitName().Selected());
    EXPECT_FALSE(FButtonSelected(screen, 1));
    screen.SelectFButton(static_cast<AScreen::FButtonIndex>(-1));
    EXPECT_TRUE(screen.KitName().Selected());
    screen.SelectFButton(AScreen::kFButton1);
    EXPECT_FALSE(screen.KitName().Selected());
    EXPECT_TRUE(FButtonSelected(screen, 0));
    // The audition screen has no pad-name field, so the call leaves soft key 1 selected.
    screen.SelectPadName(true); // no such field here
    EXPECT_TRUE(FButtonSelected(screen, 0));
}

TEST_F(KitScreens, TheKeyspanScreenShowsTheRangeByBankAndPad)
{
    AKeyspanKitScreen screen;
    EXPECT_EQ(ARect(50, 111, 33, 40), screen.StartPad().Bounds());
    EXPECT_EQ(ARect(280, 111, 33, 40), screen.EndPad().Bounds());
    EXPECT_EQ(ARect(40, 91, 70, 20), screen.StartBank().Bounds());
    EXPECT_EQ(ARect(270, 91, 70, 20), screen.EndBank().Bounds());
    EXPECT_EQ(ARect(181, 29, 318, 28), screen.SampleName().Bounds());
    EXPECT_EQ("Bank 0", screen.StartBank().Text());
    EXPECT_EQ("EDIT", screen.Header().Title().Text());

    // Note 27: bank 2, pad 3 (D#).
    screen.SetEndNote(27 % 12);
    // The bank label reads "Bank " plus the number, and the pad shows its number and its note
    // letter separately.
    screen.SetEndBank(27 / 12);
    EXPECT_EQ("Bank 2", screen.EndBank().Text());
    EXPECT_EQ("3", screen.EndPad().NumberText().Text());
    EXPECT_EQ("D#", screen.EndPad().NoteText().Text());
    // The start pad shows 12 as given, with the letter C, the same letter as pad 0 of an octave.
    screen.SetStartNote(12);
    EXPECT_EQ("12", screen.StartPad().NumberText().Text());
    EXPECT_EQ("C", screen.StartPad().NoteText().Text());
    screen.SetBank(10);
    EXPECT_EQ("10", screen.BankValue().Text());

    // The keyspan screen colours the sample name the same way as the edit screen.
    screen.SetPadInfo("E0", "HATS", "Closed", false, "1");
    EXPECT_EQ(kDisplayColorRed, screen.SampleName().TextColor());
    EXPECT_EQ("HATS", screen.GroupName().Text());
    screen.SelectKitName(true); // nothing is selectable here
    EXPECT_FALSE(screen.KitName().Selected());
}

TEST_F(KitScreens, EveryKitScreenDrawsIntoTheLcd)
{
    ADisplay display;
    AEditKitScreen edit;
    AAuditionKitScreen audition("Instrument");
    AKeyspanKitScreen keyspan;
    EXPECT_EQ(" AUDITION INSTRUMENT", audition.Header().Title().Text());
    for (AScreen* screen : std::initializer_list<AScreen*>{&edit, &audition, &keyspan})
    {
        // Filling with magenta first means any pixel the screen leaves untouched stays magenta, so
        // the check below shows the screen drew there.
        display.Buffer().clear(display.Buffer().getBounds(), juce::Colours::magenta);
        screen->SetDirty();
        screen->Display(display);
        // The upper rows are drawn in deep blue, whatever the screen.
        EXPECT_NE(juce::Colours::magenta, display.Buffer().getPixelAt(20, 45));
    }
}
