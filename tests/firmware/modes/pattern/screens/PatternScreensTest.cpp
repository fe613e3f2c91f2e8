// The edit and audition screens of pattern mode: layout and look after construction, what each
// setter changes, the one selection among fields and soft keys, and the tab lines of the clock.

#include "PatternScreenTestSupport.h"

#include "firmware/lcd/controls/AScreenButton.h"
#include "firmware/modes/pattern/screens/AAuditionPatternScreen.h"
#include "firmware/modes/pattern/screens/AEditPatternScreen.h"
#include "base/files/AFilesystem.h"

#include "firmware/lcd/screens/AScreenManager.h"
#include "firmware/midi/ATimeSignature.h"
#include "firmware/modes/pattern/stepedit/AStepEditPatternScreen.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace PatternScreenTest;

namespace
{
    // One text widget's expected state, compared field by field by `CheckTexts`.
    struct TextRow
    {
        const char* what;
        const AScreenText& text;
        ARect bounds;
        std::string content;
        DisplayJustify justification;
        int height;
        bool erase;
        DisplayColors eraseColor;
        DisplayColors textColor;
        bool look3d;
    };

    // Besides the listed values, every text checked must be unselected, as a new screen selects no
    // field.
    void CheckTexts(const std::vector<TextRow>& rows)
    {
        for (const TextRow& row : rows)
        {
            SCOPED_TRACE(row.what);
            EXPECT_EQ(row.bounds, row.text.Bounds()) << row.text.Bounds();
            EXPECT_EQ(row.content, row.text.Text());
            EXPECT_EQ(row.justification, row.text.Justification());
            EXPECT_EQ(row.height, row.text.TextSizeInPixels());
            EXPECT_EQ(row.erase, row.text.ShouldErase());
            EXPECT_EQ(row.eraseColor, row.text.EraseColor());
            EXPECT_EQ(row.textColor, row.text.TextColor());
            EXPECT_EQ(row.look3d, row.text.Has3dLook());
            EXPECT_FALSE(row.text.Selected());
        }
    }

    // The two filesystems are handed to `SetTrackInfo`. The tests expect the kit location icon to
    // get an image with `fUser` and none with `fNoIcon`.
    class PatternScreens : public WithImages
    {
    protected:
        AFilesystem fUser{"1-user", "User", ""};
        AFilesystem fNoIcon{"2-none", "No such icon", ""};
    };
}

TEST_F(PatternScreens, ANewEditScreenShowsItsDefaults)
{
    AEditPatternScreen s;
    CheckTexts({
        {"pattern name", s.PatternName(), ARect(80, 0, 376, 29), "no name", kJustifyLeft, 20, true, kDisplayColorBlack, kDisplayColorWhite, false},
        {"track label", s.TrackLabel(), ARect(0, 29, 250, 30), " Track", kJustifyLeft, 20, true, kDisplayColorDeepBlue, kDisplayColorSilver, true},
        {"track", s.TrackNumber(), ARect(64, 30, 37, 28), "16", kJustifyHorizontallyCentred, 20, true, kDisplayColorBlack, kDisplayColorWhite, false},
        {"tempo label", s.TempoLabel(), ARect(251, 29, 50, 30), " BPM", kJustifyLeft, 20, true, kDisplayColorDeepBlue, kDisplayColorSilver, true},
        {"tempo", s.Tempo(), ARect(301, 29, 199, 30), "120.00", kJustifyHorizontallyCentred, 32, true, kDisplayColorDeepBlue, kDisplayColorWhite, true},
        {"track type", s.TrackTypeLabel(), ARect(27, 60, 28, 34), "Kit", kJustifyLeft, 14, true, kDisplayColorDeepBlue, kDisplayColorSilver, false},
        {"kit", s.KitName(), ARect(57, 60, 378, 34), "no name", kJustifyLeft, 20, true, kDisplayColorDeepBlue, kDisplayColorWhite, false},
        {"bank label", s.BankLabel(), ARect(437, 60, 37, 34), "Bank", kJustifyLeft, 14, true, kDisplayColorDeepBlue, kDisplayColorSilver, false},
        {"bank", s.Bank(), ARect(474, 60, 24, 34), "16", kJustifyLeft, 16, true, kDisplayColorDeepBlue, kDisplayColorSilver, false},
        {"bar tab", s.BarLabel(), ARect(0, 95, 250, 26), " Bar", kJustifyLeft, 16, false, kDisplayColorBlack, kDisplayColorGray, false},
        {"beat tab", s.BeatLabel(), ARect(250, 95, 250, 26), "Beat ", kJustifyRight, 16, false, kDisplayColorBlack, kDisplayColorGray, false},
        {"bars", s.BarTotal(), ARect(2, 125, 32, 18), "000", kJustifyLeft, 16, true, kDisplayColorSteelBlue, kDisplayColorWhite, false},
        {"bar", s.Bar(), ARect(124, 121, 110, 59), "000", kJustifyRight, 58, true, kDisplayColorSteelBlue, kDisplayColorWhite, false},
        {"beat", s.Beat(), ARect(266, 121, 110, 59), "00", kJustifyLeft, 58, true, kDisplayColorSteelBlue, kDisplayColorWhite, false},
        {"beats", s.BeatTotal(), ARect(464, 125, 32, 18), "00", kJustifyRight, 16, true, kDisplayColorSteelBlue, kDisplayColorWhite, false},
    });
    EXPECT_EQ(ARect(0, 59, 25, 36), s.KitLocationIcon().Bounds());
    // The icon has no image until track info is set.
    EXPECT_EQ(nullptr, s.KitLocationIcon().Image().GetImage());
    EXPECT_EQ(ARect(26, 59, 409, 36), s.KitBox().Bounds());
    EXPECT_EQ(ARect(436, 59, 64, 36), s.BankBox().Bounds());
    EXPECT_EQ(ARect(0, 121, 249, 59), s.BarBox().Bounds());
    EXPECT_EQ(ARect(251, 121, 249, 59), s.BeatBox().Bounds());
    EXPECT_TRUE(s.BarLabel().Framed());
    EXPECT_EQ(kDisplayColorDarkGray, s.BeatLabel().FrameColor());
    EXPECT_EQ(" EDIT", s.Header().Title().Text());
    EXPECT_EQ(0, SelectedFButtons(s));
    EXPECT_FALSE(s.FButtonsLabelOnly());
    // With no identifier the track number cannot be dragged; `EditFieldsTakeTheirIdentifiers`
    // shows that an identifier makes a field draggable.
    EXPECT_EQ(AScreenWidget::kNoIdentifier, s.TrackNumber().Identifier());
    EXPECT_FALSE(const_cast<AScreenText&>(s.TrackNumber()).IsDragable());
}

TEST_F(PatternScreens, ANewAuditionScreenShowsItsDefaults)
{
    AAuditionPatternScreen s;
    // The audition screen has no track or tempo fields; the rest sits lower, with taller bar and
    // beat digits.
    CheckTexts({
        {"pattern name", s.PatternName(), ARect(0, 29, 500, 45), "no name", kJustifyHorizontallyCentred, 28, true, kDisplayColorDeepBlue, kDisplayColorWhite, true},
        {"track type", s.TrackTypeLabel(), ARect(27, 75, 23, 22), "Kit", kJustifyLeft, 14, true, kDisplayColorDeepBlue, kDisplayColorSilver, false},
        {"kit", s.KitName(), ARect(52, 75, 383, 22), "no name", kJustifyLeft, 20, true, kDisplayColorDeepBlue, kDisplayColorWhite, false},
        {"bank label", s.BankLabel(), ARect(437, 75, 37, 22), "Bank", kJustifyLeft, 14, true, kDisplayColorDeepBlue, kDisplayColorSilver, false},
        {"bank", s.Bank(), ARect(474, 75, 24, 22), "16", kJustifyLeft, 16, true, kDisplayColorDeepBlue, kDisplayColorSilver, false},
        {"bar tab", s.BarLabel(), ARect(0, 98, 250, 24), " Bar", kJustifyLeft, 16, false, kDisplayColorBlack, kDisplayColorGray, false},
        {"beat tab", s.BeatLabel(), ARect(250, 98, 250, 24), "Beat ", kJustifyRight, 16, false, kDisplayColorBlack, kDisplayColorGray, false},
        {"bars", s.BarTotal(), ARect(2, 126, 32, 18), "000", kJustifyLeft, 16, true, kDisplayColorSteelBlue, kDisplayColorWhite, false},
        {"bar", s.Bar(), ARect(128, 122, 110, 84), "000", kJustifyRight, 60, true, kDisplayColorSteelBlue, kDisplayColorWhite, false},
        {"beat", s.Beat(), ARect(262, 122, 110, 84), "00", kJustifyLeft, 60, true, kDisplayColorSteelBlue, kDisplayColorWhite, false},
        {"beats", s.BeatTotal(), ARect(464, 124, 32, 18), "00", kJustifyRight, 16, true, kDisplayColorSteelBlue, kDisplayColorWhite, false},
    });
    EXPECT_EQ(ARect(0, 74, 25, 24), s.KitLocationIcon().Bounds());
    EXPECT_EQ(ARect(26, 74, 409, 24), s.KitBox().Bounds());
    EXPECT_EQ(ARect(436, 74, 64, 24), s.BankBox().Bounds());
    EXPECT_EQ(ARect(0, 122, 249, 84), s.BarBox().Bounds());
    EXPECT_EQ(ARect(251, 122, 249, 84), s.BeatBox().Bounds());
    EXPECT_EQ(" AUDITION PATTERN", s.Header().Title().Text());
    EXPECT_TRUE(s.FButtonsLabelOnly());
    // These fields start with no identifier.
    for (const AScreenWidget* w : {static_cast<const AScreenWidget*>(&s.PatternName()),
                                   static_cast<const AScreenWidget*>(&s.KitName()),
                                   static_cast<const AScreenWidget*>(&s.Bar())})
        EXPECT_EQ(AScreenWidget::kNoIdentifier, w->Identifier());
}

TEST_F(PatternScreens, TheEditScreenShowsWhatItIsGiven)
{
    AEditPatternScreen s;
    s.SetPatternName("Groove");
    s.SetBank("3");
    s.SetTempo("98.50", true);
    s.SetBarAndBeat("002", "03");
    s.SetBarAndBeatTotals("004", "04");
    // With the third argument false, the kit name is drawn red and the location icon is found
    // through `fUser`.
    s.SetTrackInfo("5", "Acoustic", false, APatternScreen::kInstrumentTrack, fUser);
    EXPECT_EQ("Groove", s.PatternName().Text());
    EXPECT_EQ("3", s.Bank().Text());
    EXPECT_EQ("98.50", s.Tempo().Text());
    EXPECT_EQ("002", s.Bar().Text());
    EXPECT_EQ("03", s.Beat().Text());
    EXPECT_EQ("004", s.BarTotal().Text());
    EXPECT_EQ("04", s.BeatTotal().Text());
    EXPECT_EQ("5", s.TrackNumber().Text());
    EXPECT_EQ("Inst", s.TrackTypeLabel().Text());
    EXPECT_EQ("Acoustic", s.KitName().Text());
    EXPECT_EQ(kDisplayColorRed, s.KitName().TextColor());
    EXPECT_NE(nullptr, s.KitLocationIcon().Image().GetImage());

    // Found again: white. A type outside the three keeps the label; the rest still changes.
    s.SetTrackInfo("6", "Other", true, static_cast<APatternScreen::TrackType>(7), fNoIcon);
    EXPECT_EQ("6", s.TrackNumber().Text());
    EXPECT_EQ("Inst", s.TrackTypeLabel().Text());
    EXPECT_EQ(kDisplayColorWhite, s.KitName().TextColor());
    EXPECT_EQ(nullptr, s.KitLocationIcon().Image().GetImage());

    // Each of the three known track types and the label it gives.
    const struct
    {
        APatternScreen::TrackType type;
        const char* label;
    } types[] = {{APatternScreen::kKitTrack, "Kit"}, {APatternScreen::kExternalTrack, "Ext"},
                 {APatternScreen::kInstrumentTrack, "Inst"}};
    for (const auto& row : types)
    {
        s.SetTrackType(row.type);
        EXPECT_EQ(row.label, s.TrackTypeLabel().Text());
    }
}

TEST_F(PatternScreens, TheAuditionScreenShowsOnlyWhatItHasRoomFor)
{
    AAuditionPatternScreen s;
    s.SetTempo("90.00", false);
    s.SetTrackType(APatternScreen::kExternalTrack);
    s.SelectTrack(true);
    s.SelectKit(true);
    s.SelectTempo(true);
    s.SelectTrackType(true);
    // None of the calls above changes anything checked here: the type label stays "Kit" even for
    // an external track, and no field is selected.
    s.SetTrackInfo("7", "Kit Seven", false, APatternScreen::kExternalTrack, fUser);
    EXPECT_EQ("Kit", s.TrackTypeLabel().Text());
    EXPECT_EQ("Kit Seven", s.KitName().Text());
    EXPECT_EQ(kDisplayColorRed, s.KitName().TextColor());
    EXPECT_NE(nullptr, s.KitLocationIcon().Image().GetImage());
    EXPECT_FALSE(s.KitName().Selected());
    EXPECT_FALSE(s.PatternName().Selected());
    // With the third argument true the kit name turns white, and with `fNoIcon` the icon is
    // cleared.
    s.SetTrackInfo("7", "Kit Seven", true, APatternScreen::kKitTrack, fNoIcon);
    EXPECT_EQ(kDisplayColorWhite, s.KitName().TextColor());
    EXPECT_EQ(nullptr, s.KitLocationIcon().Image().GetImage());
    s.SetPatternName("Loop");
    s.SetBarAndBeat("001", "02");
    s.SetBarAndBeatTotals("002", "03");
    EXPECT_EQ("Loop", s.PatternName().Text());
    EXPECT_EQ("001", s.Bar().Text());
    EXPECT_EQ("02", s.Beat().Text());
    EXPECT_EQ("002", s.BarTotal().Text());
    EXPECT_EQ("03", s.BeatTotal().Text());
}

TEST_F(PatternScreens, OneFieldOrOneSoftKeyIsSelectedOnTheEditScreen)
{
    AEditPatternScreen s;
    // Each field's select call paired with the widget it should select.
    const std::vector<std::pair<std::function<void(bool)>, const AScreenText*>> fields = {
        {[&](bool on) { s.SelectPattern(on); }, &s.PatternName()},
        {[&](bool on) { s.SelectTrack(on); }, &s.TrackNumber()},
        {[&](bool on) { s.SelectTempo(on); }, &s.Tempo()},
        {[&](bool on) { s.SelectTrackType(on); }, &s.TrackTypeLabel()},
        {[&](bool on) { s.SelectKit(on); }, &s.KitName()},
    };
    for (size_t i = 0; i < fields.size(); ++i)
    {
        SCOPED_TRACE(i);
        // A soft key is selected first in every round, so each field must prove it clears that
        // key.
        s.SelectFButton(AScreen::kFButton2);
        fields[i].first(true);
        EXPECT_EQ(0, SelectedFButtons(s));
        for (size_t j = 0; j < fields.size(); ++j)
            EXPECT_EQ(i == j, fields[j].second->Selected());
    }
    // Deselecting a field touches nothing else.
    s.SelectKit(true);
    s.SelectPattern(false);
    EXPECT_TRUE(s.KitName().Selected());
    s.SelectKit(false);
    EXPECT_FALSE(s.KitName().Selected());

    // A soft key takes the selection; a key above 3 leaves none; a negative one keeps the field.
    s.SelectTempo(true);
    s.SelectFButton(AScreen::kFButton3);
    EXPECT_FALSE(s.Tempo().Selected());
    EXPECT_TRUE(FButtonSelected(s, 2));
    EXPECT_EQ(1, SelectedFButtons(s));
    s.SelectFButton(static_cast<AScreen::FButtonIndex>(4));
    EXPECT_EQ(0, SelectedFButtons(s));
    s.SelectTempo(true);
    s.SelectFButton(static_cast<AScreen::FButtonIndex>(-1));
    EXPECT_TRUE(s.Tempo().Selected());
}

TEST_F(PatternScreens, TheAuditionScreenSelectsItsPatternNameOrASoftKey)
{
    AAuditionPatternScreen s;
    s.SelectFButton(AScreen::kFButton1);
    s.SelectPattern(true);
    EXPECT_TRUE(s.PatternName().Selected());
    EXPECT_EQ(0, SelectedFButtons(s));
    s.SelectFButton(static_cast<AScreen::FButtonIndex>(-1));
    EXPECT_TRUE(s.PatternName().Selected());
    s.SelectFButton(AScreen::kFButton4);
    EXPECT_FALSE(s.PatternName().Selected());
    EXPECT_TRUE(FButtonSelected(s, 3));
    EXPECT_EQ(1, SelectedFButtons(s));
    s.SelectPattern(true);
    s.SelectPattern(false);
    EXPECT_FALSE(s.PatternName().Selected());
}

TEST_F(PatternScreens, EditFieldsTakeTheirIdentifiers)
{
    AEditPatternScreen s;
    s.SetPatternNameIdentifier(-5);
    s.SetTrackNameIdentifier(-4);
    s.SetTempoIdentifier(-3);
    s.SetTrackTypeIdentifier(-2);
    // `kNoIdentifier` leaves the kit name not draggable. The others become draggable and can be
    // found by identifier.
    s.SetKitNameIdentifier(AScreenWidget::kNoIdentifier);
    const struct
    {
        const AScreenText& field;
        int32_t identifier;
        bool dragable;
    } rows[] = {{s.PatternName(), -5, true}, {s.TrackNumber(), -4, true}, {s.Tempo(), -3, true},
                {s.TrackTypeLabel(), -2, true}, {s.KitName(), AScreenWidget::kNoIdentifier, false}};
    for (const auto& row : rows)
    {
        EXPECT_EQ(row.identifier, row.field.Identifier());
        EXPECT_EQ(row.dragable, const_cast<AScreenText&>(row.field).IsDragable());
        // Lookup is checked only for real identifiers.
        if (row.identifier != AScreenWidget::kNoIdentifier)
        {
            EXPECT_EQ(&row.field, s.WidgetWithIdentifier(row.identifier));
        }
    }
}

TEST_F(PatternScreens, TheClockTabsOpenOntoTheirBoxesOnEveryDrawing)
{
    // `top` and `bottom` are the rows of the tabs' top and bottom lines. Edit tabs start at 95 and
    // are 26 tall, so their last row is 95+26-1 = 120; audition tabs at 98, 24 tall, end at 121.
    const struct
    {
        const char* picture;
        std::function<APatternScreen*()> make;
        int top;
        int bottom;
    } screens[] = {
        {"pattern-edit-screen.png", [] { return new AEditPatternScreen(); }, 95, 120},
        {"pattern-audition-screen.png", [] { return new AAuditionPatternScreen(); }, 98, 121},
    };
    for (const auto& row : screens)
    {
        SCOPED_TRACE(row.picture);
        std::unique_ptr<APatternScreen> screen(row.make());
        screen->SetPatternName("Groove");
        screen->SetTrackInfo("1", "Acoustic", true, APatternScreen::kKitTrack, fUser);
        ADisplay display;
        screen->Display(display);
        // Bottom edge of both tabs, the outer left and right edges: erased to the background
        // (each line stops short of its end point).
        EXPECT_EQ(499, CountOf(display, ARect(0, row.bottom, 499, 1), kDisplayColorBlack));
        // The outer left edge, rows `top` to `bottom`-1: 25 black pixels on the edit screen.
        EXPECT_EQ(row.bottom - row.top, CountOf(display, ARect(0, row.top, 1, row.bottom - row.top), kDisplayColorBlack));
        EXPECT_EQ(row.bottom - row.top, CountOf(display, ARect(499, row.top, 1, row.bottom - row.top), kDisplayColorBlack));
        // The top line and the line between the tabs keep the frame colour.
        EXPECT_TRUE(IsColour(display, 100, row.top, kDisplayColorDarkGray));
        // x=249 is the bar tab's rightmost column, next to the beat tab at 250.
        EXPECT_TRUE(IsColour(display, 249, row.top + 10, kDisplayColorDarkGray));
        // Twenty rows below the tabs lies inside the bar box, e.g. row 140 of the edit box's rows
        // 121 to 179.
        EXPECT_TRUE(IsColour(display, 100, row.bottom + 20, kDisplayColorSteelBlue));

        // A second drawing with nothing dirty still draws the three lines.
        display.SetColor(kDisplayColorRed);
        // Painting the bottom line red means only a real redraw can make it black again.
        display.FillRect(ARect(0, row.bottom, 499, 1));
        screen->Display(display);
        EXPECT_EQ(499, CountOf(display, ARect(0, row.bottom, 499, 1), kDisplayColorBlack));
        WritePicture(display, row.picture);
    }
}

TEST_F(PatternScreens, ThePositionChangesOnlyWhileNoScreenIsBeingDrawn)
{
    // The LCD paint draws under the screen stack's lock; a position set from another thread
    // waits for it to end.
    AEditPatternScreen edit;
    AAuditionPatternScreen audition;
    AStepEditPatternScreen steps;
    // The step screen is configured before its position setters run.
    steps.ConfigureStepTime(0, 96, 4, 1536, ATimeSignature(ATimeSignature::kFourFour));
    const std::vector<std::function<void()>> changes = {
        [&] { edit.SetBarAndBeat("002", "01"); },
        [&] { audition.SetBarAndBeat("002", "01"); },
        [&] { steps.SetBarAndBeat("002", "01"); },
        [&] { steps.SetPlayPosition(5); },
    };
    for (size_t i = 0; i < changes.size(); ++i)
    {
        SCOPED_TRACE(i);
        // `drawing` tells the test the lock is held; `drawn` is set only just before it is
        // released.
        std::atomic<bool> drawing{false};
        std::atomic<bool> drawn{false};
        std::thread paint([&] {
            AScreenManager::ScopedLock lock(*AFirmware::getInstance());
            drawing = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            drawn = true;
        });
        // Waits until the paint thread owns the lock, so the change is made while a drawing is
        // under way.
        while (!drawing)
            std::this_thread::yield();
        changes[i]();
        // The setter returns only once it gets the lock, after the 30 ms paint has set `drawn`.
        EXPECT_TRUE(drawn);
        // Joined before the next round, because the thread refers to this round's atomics.
        paint.join();
    }
    EXPECT_EQ("002", edit.Bar().Text());
    // The last position set is stored, compared as an unsigned long.
    EXPECT_EQ(5ul, steps.PlayPosition());
}
