/*
 * Checks the amplify, time-stretch and pitch-shift value dialogs, and the category dialog. Each
 * dialog is opened with a callback that records the codes and values it reports. Key events then
 * drive it, and the test checks its text, its value and the code it ends with. Open builds the
 * dialog on the heap and hands it to that dialog's static opener, together with Calls::Record and
 * the Calls to fill. In these tests every value change reports code 4, accepting reports 3, and
 * cancelling through a function key or Exit reports 2.
 */
#include "SampleTestSupport.h"

#include "firmware/modes/sample/dialogs/AAmplifyScreen.h"
#include "firmware/modes/sample/dialogs/ACategorizeScreen.h"
#include "firmware/modes/sample/dialogs/APitchShiftScreen.h"
#include "firmware/modes/sample/dialogs/ATimeStretchScreen.h"

using namespace SampleTest;

namespace
{
    struct Calls
    {
        std::vector<int> codes;
        std::vector<float> values;
        // Fits the dialogs' callback signature: the third argument is the Calls passed at opening.
        // Codes and values grow together, one entry for each call.
        static void Record(int code, float value, void* data, void*)
        {
            Calls* calls = static_cast<Calls*>(data);
            calls->codes.push_back(code);
            calls->values.push_back(value);
        }
    };

    enum Kind
    {
        kAmplify,
        kStretch,
        kShift
    };

    // Every case other than kAmplify and kStretch lands in the default branch, which opens the
    // pitch-shift dialog.
    ASampleValueDialog* Open(Kind kind, Calls& calls)
    {
        switch (kind)
        {
            case kAmplify:
            {
                AAmplifyScreen* dialog = new AAmplifyScreen();
                AAmplifyScreen::GetAmplification(dialog, "Enter gain value", Calls::Record, &calls, nullptr);
                return dialog;
            }
            case kStretch:
            {
                ATimeStretchScreen* dialog = new ATimeStretchScreen();
                ATimeStretchScreen::GetTimeStretch(dialog, "Enter TimeStretch Factor", Calls::Record, &calls, nullptr);
                return dialog;
            }
            default:
            {
                APitchShiftScreen* dialog = new APitchShiftScreen();
                APitchShiftScreen::GetPitchShift(dialog, "Enter Pitch Shift (Semitones)", Calls::Record, &calls,
                                                 nullptr);
                return dialog;
            }
        }
    }
}

class SampleDialogs : public SampleFixture
{
};

TEST_F(SampleDialogs, ValueStepsAndTheirTexts)
{
    struct Case
    {
        Kind kind;
        int steps;        // + up, - down
        bool coarse;
        const char* text;
        float value;
    };
    // Amplify stops at +24 dB and -58 dB, so 25 steps up give the same result as 24, and 60 steps
    // down the same as 58. Stretch starts at 1.0: three fine steps down reach 0.97, one coarse
    // step down stops at 0.01 rather than 0, and 999 coarse steps reach 1000, which is printed as
    // "1.00e+03". The text's precision changes with the size of the value.
    const Case cases[] = {
        {kAmplify, 24, false, "+24 dB", 24.0f},   {kAmplify, 25, false, "+24 dB", 24.0f},
        {kAmplify, -58, false, "-58 dB", -58.0f}, {kAmplify, -60, false, "-58 dB", -58.0f},
        {kStretch, -1, true, "0.0100", 0.01f},     {kStretch, -3, false, "0.970", 0.97f},
        {kStretch, 999, true, "1.00e+03", 1000.0f}, {kShift, -10, false, "0.00", 0.0f},
        {kShift, -11, false, "-0.100", -0.1f},    {kShift, -13, true, "-12.0", -12.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.steps));
        Calls calls;
        ASampleValueDialog* dialog = Open(c.kind, calls);
        for (int i = 0; i < std::abs(c.steps); ++i)
            Step(c.steps > 0 ? 1.0f : -1.0f, c.coarse ? kCursorDialPressed : kNoModifiers);
        EXPECT_EQ(c.text, dialog->ValueText().Text());
        EXPECT_NEAR(c.value, dialog->Value(), 1e-4f);
        // One report comes for each step, even when the value is already at its limit, so 25 steps
        // give 25 codes.
        ASSERT_EQ(static_cast<size_t>(std::abs(c.steps)), calls.codes.size());
        EXPECT_EQ(4, calls.codes.back());
        Yes();
        ASSERT_FALSE(calls.codes.empty());
        // Accepting reports code 3 after the step reports of code 4.
        EXPECT_EQ(3, calls.codes.back());
        // Accepting closes the dialog, leaving no screens open.
        EXPECT_EQ(0, Firmware().ScreenCount());
    }
}

TEST_F(SampleDialogs, KeysEndWithTheirCodes)
{
    struct Case
    {
        Kind kind;
        std::vector<std::pair<FirmwareEventType, int>> keys;
        int code; // 0: still open
    };
    // Function key 2 and Exit cancel with code 2. Keys 0 and 1, or the data button alone, leave
    // amplify open. After cursor moves, the data button ends amplify with 3 but stretch with 2.
    const Case cases[] = {
        {kAmplify, {{FunctionButton, 2}}, 2},
        {kStretch, {{Exit, 0}}, 2},
        {kShift, {{Exit, 0}}, 2},
        {kAmplify, {{FunctionButton, 0}, {FunctionButton, 1}}, 0},
        {kAmplify, {{DataButton, 0}}, 0},
        {kAmplify, {{CursorStep, 1}, {CursorStep, 1}, {DataButton, 0}}, 3},
        {kStretch, {{CursorStep, 1}, {DataButton, 0}}, 2},
    };
    for (const Case& c : cases)
    {
        Calls calls;
        ASampleValueDialog* dialog = Open(c.kind, calls);
        for (const auto& key : c.keys)
            Post(key.first, key.second);
        if (c.code == 0)
        {
            EXPECT_TRUE(calls.codes.empty());
            EXPECT_EQ(dialog, Firmware().TopScreen());
            // A dialog still open has to be closed before the next case opens another.
            CloseEverything();
        }
        else
        {
            // The keys end the dialog only once, so there is exactly one report.
            ASSERT_EQ(1u, calls.codes.size());
            EXPECT_EQ(c.code, calls.codes[0]);
        }
    }
}

TEST_F(SampleDialogs, DataWhileAButtonIsSelectedChangesNothing)
{
    Calls calls;
    ASampleValueDialog* dialog = Open(kStretch, calls);
    // The cursor moves onto a button, so the following data step does not reach the value.
    Cursor(1);
    Step(1);
    EXPECT_TRUE(calls.codes.empty());
    EXPECT_FLOAT_EQ(1.0f, dialog->Value());
    CloseEverything();
}

TEST_F(SampleDialogs, TheStretchStopsAtTheCallersMaximum)
{
    Calls calls;
    ATimeStretchScreen* dialog = new ATimeStretchScreen();
    // The maximum is set before the dialog opens. Five coarse steps up from 1.0 would pass 3, but
    // the value stops there.
    dialog->SetMaximum(3.0f);
    ATimeStretchScreen::GetTimeStretch(dialog, "Enter TimeStretch Factor", Calls::Record, &calls, nullptr);
    for (int i = 0; i < 5; ++i)
        Step(1, kCursorDialPressed);
    EXPECT_FLOAT_EQ(3.0f, dialog->Value());
    CloseEverything();
}

TEST_F(SampleDialogs, TheCategoryDialogReportsItsKeysAndIgnoresTheArrows)
{
    // Files exist in two category folders. The dialog is opened on the one in SNARES.
    Wav("samples/KICKS/Kick.wav", Ramp(10, 1), 1);
    Wav("samples/SNARES/Snare.wav", Ramp(10, 1), 1);
    struct Case
    {
        int key;
        int code; // -1: still open
    };
    // Keys 0, 2 and 3 end the dialog with the code of the key pressed. Keys 1, 5 and 6 leave it
    // open; 5 and 6 are the page arrows.
    for (const Case& c : {Case{0, 0}, Case{1, -1}, Case{2, 2}, Case{3, 3}, Case{5, -1}, Case{6, -1}})
    {
        SCOPED_TRACE(c.key);
        // Stays at -1 when the callback never runs, which marks a dialog that is still open.
        int code = -1;
        std::string category;
        struct Result
        {
            int* code;
            std::string* category;
        } result{&code, &category};
        ACategorizeScreen::GetCategory(
            "Pick", AHardwareFile("samples/SNARES/Snare.wav", User()),
            [](const std::string& text, int r, void* data, void*) {
                Result* out = static_cast<Result*>(data);
                *out->code = r;
                *out->category = text;
            },
            &result, nullptr);
        ACategorizeScreen* dialog = Top<ACategorizeScreen>();
        ASSERT_NE(nullptr, dialog);
        // The category shown at first comes from the folder the file sits in.
        EXPECT_EQ("SNARES", dialog->Category().Text());
        SoftKey(c.key);
        EXPECT_EQ(c.code, code);
        if (c.code >= 0)
        {
            // The reported category is the one the dialog showed, since no key changed it.
            EXPECT_EQ("SNARES", category);
        }
        CloseEverything();
    }
}
