/*
 * Tests sample mode's screens: the placeholders on freshly built screens, which setters change
 * which labels and selections, the input meter's segment counts and colours, gain clamping, and
 * pictures of screens reached by posting keys to a running sample mode. Each picture comes from
 * Draw rendering the top screen into the fixture's display, after which SavePng writes that buffer
 * into TANDOR_SAMPLE_PNG_DIR. The autochop check gives its heap data to the dialog's callback,
 * which deletes it and sets a flag the test checks after Exit.
 */
#include "SampleTestSupport.h"

#include "firmware/modes/model/sample/AAutochopDialog.h"
#include "firmware/modes/model/sample/AutochopData.h"
#include "firmware/modes/sample/screens/AAuditionSampleScreen.h"
#include "firmware/modes/sample/screens/AEditSampleScreen.h"
#include "firmware/modes/sample/screens/ARecordSampleScreen.h"
#include "firmware/modes/sample/screens/ATrimSampleScreen.h"

#include <juce_graphics/juce_graphics.h>

using namespace SampleTest;

namespace
{
    // Deletes any earlier picture first, since a JUCE FileOutputStream on an existing file writes
    // at its end; a failed ASSERT here returns from this helper only, not from the test.
    void SavePng(ADisplay& display, const std::string& name)
    {
        const juce::File picture = juce::File(TANDOR_SAMPLE_PNG_DIR).getChildFile(name);
        picture.deleteFile();
        juce::FileOutputStream stream(picture);
        ASSERT_TRUE(stream.openedOk());
        juce::PNGImageFormat png;
        ASSERT_TRUE(png.writeImageToStream(display.Buffer(), stream));
    }

    // Scales the chosen channel's raw level, asks the meter for the first lit segment, and counts
    // segments from there to the top.
    int LitSegments(const ALevelMeter& meter, bool left)
    {
        const float level = meter.Scale(left ? meter.LeftLevel() : meter.RightLevel());
        const int first = meter.FirstLitSegment(level);
        return ALevelMeter::kNumSegments - first;
    }
}

class SampleScreens : public SampleFixture
{
};

TEST_F(SampleScreens, FreshScreensShowTheirPlaceholders)
{
    ATrimSampleScreen trim;
    EXPECT_EQ("no sample", trim.SampleName().Text());
    EXPECT_EQ("0:00:00.00", trim.Length().Text());
    EXPECT_EQ("0:00:00.00", trim.Start().Text());
    // Unlike Start, the end field carries three leading spaces of padding, before and after
    // SetTrimPoints.
    EXPECT_EQ("   0:00:00.00", trim.End().Text());
    AEditSampleScreen edit;
    EXPECT_EQ("no group", edit.Category().Text());
    EXPECT_EQ("0.00s", edit.Length().Text());
    ARecordSampleScreen record;
    EXPECT_EQ("0.00s", record.Length().Text());
    EXPECT_EQ("0:00:00.0", record.TimeAvailable().Text());
}

TEST_F(SampleScreens, SettersReachOnlyTheScreensThatShowThem)
{
    ATrimSampleScreen trim;
    AEditSampleScreen edit;
    AAuditionSampleScreen audition;
    trim.SetTrimPoints("0:00:01.00", "0:00:02.50");
    EXPECT_EQ("0:00:01.00", trim.Start().Text());
    EXPECT_EQ("   0:00:02.50", trim.End().Text());
    edit.SetSampleCategory("KICKS");
    audition.SetSampleCategory("KICKS");
    // The edit screen pads the category with one leading space, the audition screen with none;
    // both icons take the lower-case name.
    EXPECT_EQ(" KICKS", edit.Category().Text());
    EXPECT_EQ("KICKS", audition.Category().Text());
    EXPECT_EQ("kicks", edit.CategoryIcon().ImageName());
    EXPECT_EQ("kicks", audition.CategoryIcon().ImageName());
    audition.SetSampleLength("0:0:1.00");
    audition.SelectSample(true);
    audition.SelectCategory(true);
    // Selecting the category after the sample leaves only the category selected on the audition
    // screen.
    EXPECT_FALSE(audition.SampleName().Selected());
    EXPECT_TRUE(audition.Category().Selected());
    trim.SelectSample(true);
    trim.SelectFButton(AScreen::kFButton1);
    // On the trim screen, selecting a function button clears the sample's selection.
    EXPECT_FALSE(trim.SampleName().Selected());
}

TEST_F(SampleScreens, TheInputMeterLightsSegmentsByLevel)
{
    ARecordSampleScreen record;
    struct Case
    {
        float rms;
        int lit;
    };
    // Full scale lights 18 segments; 0.001 and 0.0005 light none; both channels get the same
    // level, so each must match.
    for (const Case& c : {Case{1.0f, 18}, Case{0.001f, 0}, Case{0.0005f, 0}})
    {
        SCOPED_TRACE(c.rms);
        record.SetInputLevel(c.rms, c.rms, 0.0f, 0.0f);
        EXPECT_EQ(c.lit, LitSegments(record.InputMeter(), true));
        EXPECT_EQ(c.lit, LitSegments(record.InputMeter(), false));
    }
    EXPECT_EQ(kDisplayColorRed, ALevelMeter::SegmentColor(0));
    EXPECT_EQ(kDisplayColorGold, ALevelMeter::SegmentColor(1));
    EXPECT_EQ(kDisplayColorBrightGreen, ALevelMeter::SegmentColor(2));
    EXPECT_EQ(kDisplayColorCyan, ALevelMeter::SegmentColor(6));
    record.SetInputGain(0.5f);
    EXPECT_FLOAT_EQ(0.5f, record.InputGain().FloatValue());
    record.SetInputGain(-1.0f);
    // A negative gain is clamped to zero.
    EXPECT_FLOAT_EQ(0.0f, record.InputGain().FloatValue());
}

TEST_F(SampleScreens, PicturesOfTheFourScreensAndTheAutochopDialog)
{
    // Four bursts of 300 frames at 0.8, each followed by 5000 silent frames, 21200 mono frames in
    // all, give autochop separate onsets to find.
    std::vector<float> samples;
    for (int burst = 0; burst < 4; ++burst)
    {
        samples.insert(samples.end(), 300, 0.8f);
        samples.insert(samples.end(), 5000, 0.0f);
    }
    const AHardwareFile file = Wav("samples/LOOPS/Loop.wav", samples, 1);
    ASampleModeController* mode = StartSampleMode();
    ASSERT_NE(nullptr, mode);
    mode->SelectSamplePath(file);
    Pump();
    struct Shot
    {
        FirmwareEventType key;
        intptr_t data;
        const char* name;
    };
    // Order matters, as each key acts on the screen the previous one left: no key for audition,
    // Edit, soft key 2 for trim, Exit back without a picture, then soft key 0 for record.
    for (const Shot& shot : {Shot{NoEventType, 0, "sample-audition.png"}, Shot{Edit, 0, "sample-edit.png"},
                             Shot{FunctionButton, 2, "sample-trim.png"}, Shot{Exit, 0, nullptr},
                             Shot{FunctionButton, 0, "sample-record.png"}})
    {
        if (shot.key != NoEventType)
            Post(shot.key, shot.data);
        if (shot.name == nullptr)
            continue;
        Draw();
        SavePng(fDisplay, shot.name);
    }
    // The record screen names the sample by its file name without folder or extension.
    EXPECT_EQ("Loop", static_cast<ARecordSampleScreen*>(mode->ShownScreen())->SampleName().Text());

    AutochopData* data = new AutochopData(mode->Sample()->Sample());
    bool called = false;
    // The callback captures nothing, so it reaches this test's flag through a static pointer set
    // just before.
    static bool* sCalled = nullptr;
    sCalled = &called;
    ASSERT_TRUE(AAutochopDialog::Autochop([](bool, AModeController*, AutochopData* d) {
        *sCalled = true;
        delete d;
    }, mode, data));
    // Only when the dialog is on top does the test wait for detection and pump, so its markers are
    // in the picture.
    if (AAutochopDialog* dialog = Top<AAutochopDialog>())
    {
        dialog->WaitForDetection(); // the markers of the finished detection
        Pump();
    }
    Draw();
    SavePng(fDisplay, "sample-autochop.png");
    // Exit closes the dialog, which must call the callback, freeing the data.
    Post(Exit);
    EXPECT_TRUE(called);
}
