/*
 * Drives the autochop dialog through firmware events and checks four things: it detects beats in
 * the background, shows them as markers, restarts detection on control changes and calls back once
 * when it ends. Detection completes on the task's thread, where DetectionDone counts
 * kMsgBeatDetectionDone messages. Each test waits for the expected completion, lets the dialog
 * finish with WaitForDetection, then pumps the firmware queue before reading results. The Remember
 * callback records its arguments in file-level statics, which SetUp resets. AutochopData is
 * created in Open and deleted in TearDown only after every dialog is closed.
 */
#include "SampleTestSupport.h"

#include "base/messages/ABroadcaster.h"
#include "base/messages/AListener.h"
#include "firmware/modes/model/sample/AAutochopDialog.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace SampleTest;

namespace
{
    // Counts the detection's completion messages, on the task's thread.
    class DetectionDone : public AListener
    {
    public:
        DetectionDone() { ABroadcaster::AddListenerForMessage(kMsgBeatDetectionDone, this); }
        ~DetectionDone() override { ABroadcaster::RemoveListener(this); }

        // The count changes under the lock, and WaitFor's predicate rereads it, so a completion
        // that arrives before the wait begins is still counted.
        void ListenerMessage(const MessageInfo&) override
        {
            std::lock_guard<std::mutex> lock(fLock);
            ++fCount;
            fChanged.notify_all();
        }

        int Count()
        {
            std::lock_guard<std::mutex> lock(fLock);
            return fCount;
        }

        // Waits for the count-th completion; false only when it never came (a hang guard,
        // not a measure of speed).
        bool WaitFor(int count)
        {
            std::unique_lock<std::mutex> lock(fLock);
            return fChanged.wait_for(lock, std::chrono::minutes(2), [&] { return fCount >= count; });
        }

    private:
        std::mutex fLock;
        std::condition_variable fChanged;
        int fCount = 0;
    };

    // These are statics because the callback is a plain function pointer with no link back to the
    // test.
    AutochopData* sCalledBackWith = nullptr;
    bool sOk = false;
    int sCalls = 0;

    void Remember(bool ok, AModeController*, AutochopData* data)
    {
        sOk = ok;
        sCalledBackWith = data;
        ++sCalls;
    }

    DataInfo* Delta(float delta)
    {
        return new DataInfo(0.0f, delta);
    }
}

class AutochopDialogTest : public SampleFixture
{
protected:
    // The statics persist between tests, so they are reset before each one.
    void SetUp() override
    {
        SampleFixture::SetUp();
        sCalledBackWith = nullptr;
        sOk = false;
        sCalls = 0;
    }

    // 200-frame bursts of `level` at the starts given, in a mono sample of `frames`.
    boost::shared_ptr<D2Urod::Sample> Bursts(std::initializer_list<int> starts, int frames, float level = 0.8f)
    {
        std::vector<float> samples(static_cast<size_t>(frames), 0.0f);
        for (int start : starts)
            for (int i = start; i < start + 200 && i < frames; ++i)
                samples[static_cast<size_t>(i)] = level;
        const AHardwareFile file = Wav("samples/Bursts.wav", samples, 1);
        return boost::shared_ptr<D2Urod::Sample>(D2Urod::Sample::load(file));
    }

    AAutochopDialog* Open(const boost::shared_ptr<D2Urod::Sample>& sample)
    {
        // fSourceNote -1 must reach the callback unchanged, as the first test checks. Autochop
        // returns true once the dialog is open, and Top then finds it.
        fData = new AutochopData(sample);
        fData->fSourceNote = -1;
        EXPECT_TRUE(AAutochopDialog::Autochop(Remember, nullptr, fData));
        return Top<AAutochopDialog>();
    }

    // The detection's next completion, handed to the dialog on this (the firmware) thread.
    void Detected(AAutochopDialog* dialog)
    {
        // fExpected is the running total of completions. Every restart must produce exactly one,
        // or later waits pair with the wrong run. Pump then delivers the results posted to the
        // firmware thread.
        ASSERT_TRUE(fDone.WaitFor(++fExpected));
        dialog->WaitForDetection(); // its completion listeners have all returned
        Pump();
    }

    void Data(float delta, FirmwareEventModifiers modifiers = kNoModifiers)
    {
        Dispatch(AFirmwareEvent(::Data, Delta(delta), 0, nullptr, modifiers));
    }

    std::vector<uint32_t> Beats(const AAutochopDialog* dialog) const { return dialog->Data()->fBeats; }

    void TearDown() override
    {
        // Dialogs are closed first because they and the callback refer to fData, which must
        // outlive them.
        CloseEverything();
        delete fData;
        fData = nullptr;
        SampleFixture::TearDown();
    }

    // As a fixture member it listens before Open starts the first detection.
    DetectionDone fDone;
    int fExpected = 0;
    AutochopData* fData = nullptr;
};

TEST_F(AutochopDialogTest, OpeningFindsTheBeatsInTheBackgroundAndMarksThem)
{
    AAutochopDialog* dialog = Open(Bursts({1000, 12000, 23000, 34000}, 44100));
    ASSERT_NE(nullptr, dialog);
    EXPECT_FLOAT_EQ(0.3f, dialog->Sensitivity());
    EXPECT_FLOAT_EQ(150.0f, dialog->Frequency());
    EXPECT_EQ(AAutochopDialog::kSensitivityGaugeId, dialog->SelectedProperty());
    Detected(dialog);
    // Each burst's beat is found 59 frames after its start, the same offset as in the beat
    // detector's own tests.
    const std::vector<uint32_t> beats{1059, 12059, 23059, 34059};
    EXPECT_EQ(beats, Beats(dialog));
    EXPECT_EQ(beats, dialog->WaveDisplay().Markers());
    // Confirming runs the callback exactly once, with ok set and the same data. That data holds
    // the beats and the untouched source note.
    Yes(); // OK
    EXPECT_EQ(1, sCalls);
    EXPECT_TRUE(sOk);
    EXPECT_EQ(fData, sCalledBackWith);
    EXPECT_EQ(beats, fData->fBeats);
    EXPECT_EQ(-1, fData->fSourceNote);
}

TEST_F(AutochopDialogTest, TheGaugesRetuneTheDetection)
{
    // Bursts of 0.5 trigger at the default sensitivity (0.3) but not above 0.5.
    AAutochopDialog* dialog = Open(Bursts({1000, 12000}, 20000, 0.5f));
    ASSERT_NE(nullptr, dialog);
    Detected(dialog);
    EXPECT_EQ(2u, Beats(dialog).size());

    // An LCD drag on the sensitivity gauge.
    dialog->ScreenControlChanged(0.6f, 0.3f, " Sensitivity");
    EXPECT_FLOAT_EQ(0.6f, dialog->Sensitivity());
    Detected(dialog);
    EXPECT_TRUE(Beats(dialog).empty());
    EXPECT_TRUE(dialog->WaveDisplay().Markers().empty());

    // Six data steps back down to 0.3: each restarts.
    for (int step = 0; step < 6; ++step)
    {
        Step(-1.0f);
        Detected(dialog);
    }
    EXPECT_NEAR(0.3f, dialog->Sensitivity(), 1e-5f);
    EXPECT_EQ(2u, Beats(dialog).size());

    // The frequency gauge, selected by the cursor, at its right end: 1000 Hz.
    Cursor(1);
    EXPECT_EQ(AAutochopDialog::kFrequencyGaugeId, dialog->SelectedProperty());
    // A proportional delta of 1.0 moves the gauge across its full range, to the right end.
    Data(1.0f);
    Detected(dialog);
    EXPECT_FLOAT_EQ(1000.0f, dialog->Frequency());
    // Exit cancels: the callback runs once, with ok false.
    Post(Exit);
    EXPECT_EQ(1, sCalls);
    EXPECT_FALSE(sOk);
}

TEST_F(AutochopDialogTest, ControlsStepAndStayInTheirRanges)
{
    AAutochopDialog* dialog = Open(Bursts({}, 1000));
    ASSERT_NE(nullptr, dialog);
    Detected(dialog);
    struct Case
    {
        const char* what;
        int cursor; // steps from the sensitivity gauge
        bool proportional;
        float delta;
        float expected;
        bool restarts;
    };
    // Cases run in order and keep their effect. Sensitivity goes 0.3 → 0.35 by a step, → 0.85 by
    // half the range, then is limited to 1.0 instead of 1.35; a further step at 1.0 still
    // restarts. From the sensitivity gauge, cursor +1 reaches the frequency gauge and −1 the bank
    // control.
    const Case cases[] = {
        {"sensitivity step", 0, false, 1.0f, 0.35f, true},
        {"sensitivity proportional", 0, true, 0.5f, 0.85f, true},
        {"sensitivity limited at 1", 0, true, 0.5f, 1.0f, true},
        {"sensitivity at its end still restarts", 0, false, 1.0f, 1.0f, true},
        {"frequency limited at 0", 1, false, -1.0f, 0.0f, true},
        {"bank step", -1, false, 1.0f, 0.0f, false},
        {"bank proportional", -1, true, 0.5f, 0.0f, false},
    };
    // No beats: the bank stays 0 whatever the control is asked.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int before = fDone.Count();
        // Back to the sensitivity gauge, then to the control of the case.
        Post(MouseDown, AAutochopDialog::kSensitivityGaugeId);
        if (c.cursor != 0)
            Cursor(c.cursor);
        if (c.proportional)
            Data(c.delta);
        else
            Step(c.delta);
        const long selected = dialog->SelectedProperty();
        // The value is read from whichever control is selected, so a cursor that lands on the
        // wrong control fails the value check.
        const float value = selected == AAutochopDialog::kBankControlId       ? dialog->BankControl().FloatValue()
                            : selected == AAutochopDialog::kFrequencyGaugeId ? dialog->FrequencyGauge().FloatValue()
                                                                              : dialog->SensitivityGauge().FloatValue();
        EXPECT_NEAR(c.expected, value, 1e-5f);
        // Bank changes start no detection: after WaitForDetection the completion count is
        // unchanged.
        if (c.restarts)
            Detected(dialog);
        else
        {
            dialog->WaitForDetection();
            EXPECT_EQ(before, fDone.Count());
        }
    }
}

TEST_F(AutochopDialogTest, TheBankControlFollowsTheChopBank)
{
    AAutochopDialog* dialog = Open(Bursts({}, 1000));
    ASSERT_NE(nullptr, dialog);
    Detected(dialog);
    // Thirty made-up beats give chops for more than one bank. Data(0.5) asks for a bank past the
    // last one with chops and is limited to 2.
    const_cast<AutochopData*>(dialog->Data())->fBeats.assign(30, 1u);
    Post(MouseDown, AAutochopDialog::kBankControlId);
    Data(0.5f); // half the control's range: four banks, limited to the last with chops
    EXPECT_EQ(2, dialog->Bank());
    EXPECT_EQ(2, dialog->BankControl().Value());
    // The LCD path also sets the bank, and the control's value follows it.
    dialog->ScreenControlChanged(1.0f, -1.0f, " Chop  Bank");
    EXPECT_EQ(1, dialog->Bank());
    EXPECT_EQ(1, dialog->BankControl().Value());
}

TEST_F(AutochopDialogTest, PadsPlayTheChopsOfATrimmedSample)
{
    // Beats count from the trim start of 2000, so each audition range is offset by 2000. Pad 3,
    // the last chop, runs to the trim length of 12000.
    boost::shared_ptr<D2Urod::Sample> sample = Bursts({}, 16000);
    sample->set_start_end_frame(2000, 14000);
    AAutochopDialog* dialog = Open(sample);
    ASSERT_NE(nullptr, dialog);
    Detected(dialog);
    const_cast<AutochopData*>(dialog->Data())->fBeats = {1000, 5000, 9000};
    struct Case
    {
        int pad;
        int from;
        int to;
    };
    for (const Case& c : {Case{0, 0, 1000}, Case{1, 1000, 5000}, Case{3, 9000, 12000}})
    {
        SCOPED_TRACE(c.pad);
        Dispatch(AFirmwareEvent(PadPress, new PadInfo{static_cast<uint16_t>(c.pad), 10}, 0, nullptr, kNoModifiers));
        EXPECT_LT(dialog->WaveDisplay().SelectionStart(), dialog->WaveDisplay().SelectionEnd());
        EXPECT_EQ(static_cast<unsigned>(2000 + c.from), dialog->AuditionSample()->get_start_frame());
        EXPECT_EQ(static_cast<unsigned>(2000 + c.to), dialog->AuditionSample()->get_end_frame());
    }
    // Pad 4 is past the last chop: nothing changes.
    Dispatch(AFirmwareEvent(PadPress, new PadInfo{4, 127}, 0, nullptr, kNoModifiers));
    // The start 11000 is still pad 3's, 2000 + 9000.
    EXPECT_EQ(11000u, dialog->AuditionSample()->get_start_frame());
}

TEST_F(AutochopDialogTest, OkWithoutBeatsSaysSoAndCallsBackNotOk)
{
    AAutochopDialog* dialog = Open(Bursts({}, 5000));
    ASSERT_NE(nullptr, dialog);
    Detected(dialog);
    Yes();
    // With no beats, OK shows this message and calls back with ok false, still passing the data.
    EXPECT_EQ("No chops were detected in this sample.", TopMessage());
    EXPECT_EQ(1, sCalls);
    EXPECT_FALSE(sOk);
    EXPECT_EQ(fData, sCalledBackWith);
}

TEST_F(AutochopDialogTest, EndingWhileDetectingDropsTheJobAndNothingReachesTheDeletedDialog)
{
    // Long enough that the job usually still runs when the dialog ends; either way the
    // completion must not reach the deleted dialog.
    std::vector<int> starts;
    // Bursts every 22050 frames across 60 seconds of audio at 44100 frames per second.
    for (int start = 1000; start < 44100 * 60; start += 22050)
        starts.push_back(start);
    std::vector<float> samples(44100 * 60, 0.0f);
    for (int start : starts)
        for (int i = start; i < start + 200; ++i)
            samples[static_cast<size_t>(i)] = 0.8f;
    const AHardwareFile file = Wav("samples/Long.wav", samples, 1);
    AAutochopDialog* dialog = Open(boost::shared_ptr<D2Urod::Sample>(D2Urod::Sample::load(file)));
    ASSERT_NE(nullptr, dialog);
    // Each step restarts the job; Exit then ends the dialog, possibly while a job is still
    // running.
    for (int restart = 0; restart < 3; ++restart)
        Step(1.0f); // restarts cancel the running job
    Post(Exit);
    EXPECT_EQ(1, sCalls);
    EXPECT_EQ(nullptr, Top<AAutochopDialog>());
    const int completions = fDone.Count();
    // The count is taken after the dialog has ended; pumping afterwards must neither add
    // completions nor call back again.
    Pump(); // a completion posted before the end finds no dialog
    EXPECT_EQ(completions, fDone.Count());
    EXPECT_EQ(1, sCalls);
}
