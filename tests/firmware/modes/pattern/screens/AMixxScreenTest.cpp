// Mixx mode's screen: its widgets after construction, what the value setters show, the one
// selection among soft keys and track number, and what a drag on a control reports.

#include "PatternScreenTestSupport.h"

#include "firmware/lcd/controls/AScreenControlListener.h"
#include "firmware/modes/pattern/screens/AMixxScreen.h"

#include <functional>

using namespace PatternScreenTest;

namespace
{
    // Collects each change report in order in three parallel vectors, so index i of each belongs
    // to the same report.
    class Reports : public AScreenControlListener
    {
    public:
        void ScreenControlChanged(float value, float delta, std::string identifier) override
        {
            fValues.push_back(value);
            fDeltas.push_back(delta);
            fIdentifiers.push_back(identifier);
        }
        std::vector<float> fValues;
        std::vector<float> fDeltas;
        std::vector<std::string> fIdentifiers;
    };

    class MixxScreen : public WithImages
    {
    };
}

TEST_F(MixxScreen, ANewScreenShowsItsLabelsAndControls)
{
    AMixxScreen s;
    // One row per text widget of a new screen: its bounds, default text, colour and size in
    // pixels.
    const struct
    {
        const char* what;
        const AScreenText& text;
        ARect bounds;
        const char* content;
        DisplayColors textColor;
        int height;
    } texts[] = {
        {"kit name", s.KitName(), ARect(88, 0, 371, 29), "no pattern", kDisplayColorWhite, 20},
        {"track label", s.TrackLabel(), ARect(0, 29, 106, 36), " Track", kDisplayColorSilver, 16},
        {"track", s.TrackNumber(), ARect(59, 32, 31, 30), "16", kDisplayColorWhite, 20},
        {"pan strip", s.PanStrip(), ARect(107, 29, 393, 36), " Pan", kDisplayColorWhite, 18},
        {"left", s.PanLeftLabel(), ARect(157, 30, 28, 34), "Left", kDisplayColorSilver, 14},
        {"right", s.PanRightLabel(), ARect(273, 32, 40, 30), "Right", kDisplayColorSilver, 14},
        {"level", s.ColumnLabel(AMixxScreen::kLevelColumn), ARect(1, 66, 52, 20), "Vol", kDisplayColorWhite, 16},
        {"freak", s.ColumnLabel(AMixxScreen::kFreakColumn), ARect(55, 66, 52, 20), "Freak", kDisplayColorWhite, 16},
        {"delay", s.ColumnLabel(AMixxScreen::kDelayColumn), ARect(109, 66, 52, 20), "Delay", kDisplayColorWhite, 16},
        {"verb", s.ColumnLabel(AMixxScreen::kVerbColumn), ARect(163, 66, 52, 20), "Verb", kDisplayColorWhite, 16},
        {"one", s.ColumnLabel(AMixxScreen::kFilterParamOneColumn), ARect(217, 66, 52, 20), "1", kDisplayColorWhite, 16},
        {"two", s.ColumnLabel(AMixxScreen::kFilterParamTwoColumn), ARect(271, 66, 52, 20), "2", kDisplayColorWhite, 16},
    };
    for (const auto& row : texts)
    {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.bounds, row.text.Bounds()) << row.text.Bounds();
        EXPECT_EQ(row.content, row.text.Text());
        EXPECT_EQ(row.textColor, row.text.TextColor());
        EXPECT_EQ(row.height, row.text.TextSizeInPixels());
    }
    // The pan strip has bounds and text but is hidden; the drawing test checks that it is not
    // drawn.
    EXPECT_FALSE(s.PanStrip().IsVisible());
    // `TrackNumber` returns a const reference and `IsDragable` is not const, hence the cast.
    EXPECT_TRUE(const_cast<AScreenText&>(s.TrackNumber()).IsDragable());
    EXPECT_EQ(ARect(186, 32, 86, 30), s.PanGauge().Bounds());
    EXPECT_TRUE(s.PanGauge().FillsFromCenter());
    EXPECT_EQ(ARect(0, 65, 500, 114), s.GaugePanel().Bounds());
    for (int i = 0; i < AMixxScreen::kColumnCount; ++i)
    {
        AScreenGauge& gauge = s.ColumnGauge(static_cast<AMixxScreen::Column>(i));
        // The columns are 54 pixels apart, the same step as their labels at x 1, 55, 109. For
        // example, column 2's gauge starts at 54*2+10 = 118.
        EXPECT_EQ(ARect(54 * i + 10, 87, 33, 86), gauge.Bounds()) << i;
        EXPECT_EQ(AScreenGauge::kVertical, gauge.GetOrientation());
        EXPECT_TRUE(gauge.DrawsThumb());
    }
    // Of these two labels, only the last column's erases its background.
    EXPECT_TRUE(s.ColumnLabel(AMixxScreen::kFilterParamTwoColumn).ShouldErase());
    EXPECT_FALSE(s.ColumnLabel(AMixxScreen::kVerbColumn).ShouldErase());
}

TEST_F(MixxScreen, TheControlsShowNormalisedValuesWithinZeroToOne)
{
    AMixxScreen s;
    // Each row pairs a setter, an input and the gauge value expected. Pan maps -70, 0 and 70 to 0,
    // 0.5 and 1, the points of (v + 70) / 140. The other setters clamp to 0..1, so 1.5 shows 1 and
    // -1 shows 0.
    const struct
    {
        const char* what;
        std::function<void(float)> set;
        AScreenGauge& gauge;
        float value;
        float shown;
    } rows[] = {
        {"pan left", [&](float v) { s.SetTrackPan(v); }, s.PanGauge(), -70.0f, 0.0f},
        {"pan centre", [&](float v) { s.SetTrackPan(v); }, s.PanGauge(), 0.0f, 0.5f},
        {"pan right", [&](float v) { s.SetTrackPan(v); }, s.PanGauge(), 70.0f, 1.0f},
        {"level above", [&](float v) { s.SetTrackLevel(v); }, s.ColumnGauge(AMixxScreen::kLevelColumn), 1.5f, 1.0f},
        {"level", [&](float v) { s.SetTrackLevel(v); }, s.ColumnGauge(AMixxScreen::kLevelColumn), 0.25f, 0.25f},
        {"freak", [&](float v) { s.SetFreakSend(v); }, s.ColumnGauge(AMixxScreen::kFreakColumn), 0.5f, 0.5f},
        {"delay", [&](float v) { s.SetDelaySend(v); }, s.ColumnGauge(AMixxScreen::kDelayColumn), -1.0f, 0.0f},
        {"verb", [&](float v) { s.SetVerbSend(v); }, s.ColumnGauge(AMixxScreen::kVerbColumn), 0.75f, 0.75f},
        {"param one", [&](float v) { s.SetFilterParamOneValue(v); }, s.ColumnGauge(AMixxScreen::kFilterParamOneColumn), 0.1f, 0.1f},
        {"param two", [&](float v) { s.SetFilterParamTwoValue(v); }, s.ColumnGauge(AMixxScreen::kFilterParamTwoColumn), 0.9f, 0.9f},
    };
    for (const auto& row : rows)
    {
        row.set(row.value);
        EXPECT_FLOAT_EQ(row.shown, row.gauge.FloatValue()) << row.what;
    }
    // The first argument becomes the track number's text, the second the kit name.
    s.SetTrackInfo("3", "Acoustic");
    EXPECT_EQ("3", s.TrackNumber().Text());
    EXPECT_EQ("Acoustic", s.KitName().Text());
}

TEST_F(MixxScreen, TheTrackNumberOrOneSoftKeyIsSelected)
{
    AMixxScreen s;
    // Selecting the track number clears the soft key selected before it.
    s.SelectFButton(AScreen::kFButton1);
    s.SelectTrackId(true);
    EXPECT_TRUE(s.TrackNumber().Selected());
    EXPECT_EQ(0, SelectedFButtons(s));
    // Soft key F3 is index 2; selecting it takes the selection from the track number.
    s.SelectFButton(AScreen::kFButton3);
    EXPECT_FALSE(s.TrackNumber().Selected());
    EXPECT_TRUE(FButtonSelected(s, 2));
    EXPECT_EQ(1, SelectedFButtons(s));
    s.SelectTrackId(true);
    // Index 4 is past the last soft key: it clears the track number's selection and selects no
    // key.
    s.SelectFButton(static_cast<AScreen::FButtonIndex>(4));
    EXPECT_FALSE(s.TrackNumber().Selected());
    EXPECT_EQ(0, SelectedFButtons(s));
    s.SelectTrackId(true);
    s.SelectTrackId(false);
    EXPECT_FALSE(s.TrackNumber().Selected());
}

TEST_F(MixxScreen, DragsReportTheControlsNamesAndLeaveTheControlsAlone)
{
    AMixxScreen s;
    Reports reports;
    s.AddControlListener(&reports);
    // Each control gets its own negative identifier, so `WidgetWithIdentifier` finds every one of
    // them.
    s.SetTrackIdIdentifier(-1);
    s.SetPanIdentifierString("Pan", -2);
    s.SetVolumeIdentifierString("Level", -3);
    s.SetFreakIdentifierString("FreakSnd", -4);
    s.SetDelayIdentifierString("DelaySnd", -5);
    s.SetVerbIdentifierString("VerbSnd", -6);
    s.SetFilterParam1IdentifierString("Freq", -7);
    s.SetFilterParam2IdentifierString("FilterParam2", -8);
    // The labels also replace the filter parameters' identifier strings: the drag on -8 below
    // reports "Gain", not the "FilterParam2" set just before.
    s.SetFilterParamLabels("Freq", "Gain");
    EXPECT_EQ("Freq", s.ColumnLabel(AMixxScreen::kFilterParamOneColumn).Text());
    EXPECT_EQ("Gain", s.ColumnLabel(AMixxScreen::kFilterParamTwoColumn).Text());

    // About 0.787, so a drag to the middle gives a delta well below zero.
    s.SetTrackLevel(100.0f / 127);
    // The expected reports, in the order the controls are dragged below.
    const std::vector<std::pair<int32_t, const char*>> controls = {
        {-2, "Pan"}, {-3, "Level"}, {-4, "FreakSnd"}, {-5, "DelaySnd"}, {-6, "VerbSnd"}, {-7, "Freq"}, {-8, "Gain"}};
    for (const auto& control : controls)
    {
        AScreenWidget* widget = s.WidgetWithIdentifier(control.first);
        ASSERT_NE(nullptr, widget) << control.second;
        const ARect& b = widget->Bounds();
        // Mouse coordinates are relative to the control. The middle of a vertical gauge gives
        // about 0.5.
        widget->MouseDown(APoint(b.Width() / 2, b.Height() / 2)); // relative to the control
    }
    ASSERT_EQ(controls.size(), reports.fIdentifiers.size());
    for (size_t i = 0; i < controls.size(); ++i)
        EXPECT_EQ(controls[i].second, reports.fIdentifiers[i]);
    // Index 1 is the level's report. Its delta is the new value minus the shown one: 0.5 - 0.787 ≈
    // -0.287.
    EXPECT_NEAR(0.5f, reports.fValues[1], 0.05f);
    EXPECT_NEAR(0.5f - 100.0f / 127, reports.fDeltas[1], 0.05f);
    // The drag only reports; the gauge still shows the value it was set to.
    EXPECT_FLOAT_EQ(100.0f / 127, s.ColumnGauge(AMixxScreen::kLevelColumn).FloatValue());
    EXPECT_EQ(&s.TrackNumber(), s.WidgetWithIdentifier(-1));
}

TEST_F(MixxScreen, TheScreenDrawsItsColumnsAndWritesAPicture)
{
    AMixxScreen s;
    s.SetTrackInfo("1", "Acoustic");
    s.SetTrackLevel(100.0f / 127);
    s.SetTrackPan(35);
    s.SetFilterParamLabels("Freq", "Q");
    ADisplay display;
    s.Display(display);
    // These are the dividing lines between six 54-pixel columns. Each is black for the panel's
    // full 114 rows, 65 through 178.
    for (int x : {54, 108, 162, 216, 270, 324})
        EXPECT_EQ(114, CountOf(display, ARect(x, 65, 1, 114), kDisplayColorBlack)) << x;
    // x=400 lies right of the sixth column (6*54=324), where the panel's own colour shows.
    EXPECT_TRUE(IsColour(display, 400, 120, kDisplayColorSteelBlue));
    // The point lies inside the hidden pan strip's bounds, left of the Left label and the pan
    // gauge.
    EXPECT_TRUE(IsColour(display, 130, 45, kDisplayColorBlack)) << "the hidden pan strip is not drawn";
    WritePicture(display, "mixx-screen.png");
}
