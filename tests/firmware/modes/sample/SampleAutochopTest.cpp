/*
 * Checks the autochop flow in sample mode. A generated mono file with four bursts is opened for
 * editing and autochop is pressed. The test then waits for the dialog's detection and saves the
 * resulting kit, then reloads the kit to check the frame range of each note's sample. Other tests
 * cover the demand to save a dirty sample first, cancelling the kit's name, and how far the bank
 * keys go in the dialog. The fixture helpers run in a fixed order: Beats writes the file,
 * StartEditing opens it on the edit screen, PressAutochop opens the dialog, and Detected waits
 * before anything reads its results.
 */
#include "SampleTestSupport.h"

#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/model/sample/AAutochopDialog.h"
#include "firmware/modes/sample/screens/ASampleScreen.h"

using namespace SampleTest;

namespace
{
    constexpr int kUserStoreKey = 0; // the first store on the save screen: the user store
}

class SampleAutochop : public SampleFixture
{
protected:
    // Four bursts of 200 frames of 0.8, at 1000, 12000, 23000 and 34000, in 44100 frames; the
    // detector finds each 59 frames after it starts.
    AHardwareFile Beats()
    {
        // All frames start silent, so the four bursts are the only sound the detector can find.
        std::vector<float> samples(44100, 0.0f);
        // Each burst is 200 frames long, so the bursts end at 1200, 12200, 23200 and 34200, far
        // apart from each other.
        for (int start : {1000, 12000, 23000, 34000})
            for (int i = start; i < start + 200; ++i)
                samples[static_cast<size_t>(i)] = 0.8f;
        // Written with one channel, under a path relative to the store.
        return Wav("samples/Beats.wav", samples, 1);
    }

    // Returns null when sample mode does not start, so each caller asserts on the result before
    // using it.
    ASampleModeController* StartEditing(const AHardwareFile& file)
    {
        ASampleModeController* mode = StartSampleMode();
        if (mode == nullptr)
            return nullptr;
        mode->SelectSamplePath(file);
        // Runs the queued work from selecting the file before Edit is posted, so the edit screen
        // opens on that file.
        Pump();
        // The Edit key moves to the edit screen, where PressAutochop finds its soft keys.
        Post(Edit);
        return mode;
    }

    void PressAutochop()
    {
        SoftKey(6); // page 2
        SoftKey(3); // "Autochop"
    }

    // The dialog once its first detection has reached it.
    AAutochopDialog* Detected()
    {
        // Null when autochop opened no dialog, as when a message is shown instead.
        AAutochopDialog* dialog = Top<AAutochopDialog>();
        if (dialog != nullptr)
        {
            // Waiting is followed by Pump so the finished detection has been passed to the dialog
            // before the test reads it.
            dialog->WaitForDetection();
            Pump();
        }
        return dialog;
    }
};

TEST_F(SampleAutochop, TheKitsNotesPlayTheChopsThePadsAuditioned)
{
    const AHardwareFile file = Beats();
    ASampleModeController* mode = StartEditing(file);
    ASSERT_NE(nullptr, mode);
    PressAutochop();
    ASSERT_NE(nullptr, Detected());
    // Accepting the dialog leads to the save screen for the kit's name.
    Yes(); // OK
    ASSERT_NE(nullptr, Top<ACategorizedSaveScreen>());
    SoftKey(kUserStoreKey); // the proposed name
    DismissNotices();

    // The proposed kit name is the sample's name with "_Autochop", saved in the user store.
    const AHardwareFile kitFile("drumkits/Beats_Autochop.tndk", User());
    ASSERT_TRUE(kitFile.Exists());
    ADrumkit* kit = ADrumkit::load(kitFile, BroadcastMessageId(0), nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, kit);
    // Each boundary lies 59 frames after a burst starts, for example 1000 + 59 = 1059 and 12000 +
    // 59 = 12059. The first chop starts at 0 and the last ends at the file's 44100 frames, so four
    // bursts give five chops on notes 0 to 4.
    const unsigned chops[][2] = {{0, 1059}, {1059, 12059}, {12059, 23059}, {23059, 34059}, {34059, 44100}};
    for (int note = 0; note < 5; ++note)
    {
        SCOPED_TRACE(note);
        const boost::shared_ptr<D2Urod::Instrument> instrument = kit->InstrumentForNote(note, false);
        ASSERT_TRUE(instrument);
        const boost::shared_ptr<D2Urod::Sample> sample = instrument->get_layer(0)->get_sample();
        ASSERT_TRUE(sample);
        EXPECT_EQ(chops[note][0], sample->get_start_frame());
        EXPECT_EQ(chops[note][1], sample->get_end_frame());
        // Every chop points into the same source file, with its own start and end frames.
        EXPECT_EQ("samples/Beats.wav", sample->GetFile().GetRelativePath());
    }
    // The kit from load is released here once its notes have been checked.
    kit->ReleaseRef();
}

TEST_F(SampleAutochop, AnUnsavedSampleIsSavedFirstUnderAFreeName)
{
    const AHardwareFile file = Beats();
    // A 10-frame file already holds the name Taken, so saving under that name must be refused.
    Wav("samples/Taken.wav", Ramp(10, 1), 1);
    ASampleModeController* mode = StartEditing(file);
    ASSERT_NE(nullptr, mode);
    // Reversing leaves the sample dirty, and that is what makes autochop ask for a save first.
    SoftKey(1); // "Reverse": unsaved changes
    ASSERT_TRUE(mode->Sample()->IsDirty());
    PressAutochop();
    EXPECT_EQ("You must save your sample before you can create a kit with autochop.", TopMessage());
    Yes();
    ASSERT_NE(nullptr, Top<ACategorizedSaveScreen>());
    TypeName("Taken");
    SoftKey(kUserStoreKey);
    EXPECT_EQ("Choose another name. An item with this name already exists.", TopMessage());
    Yes();
    // Taken.wav still has its 10 frames, so the refused save did not overwrite it.
    EXPECT_EQ(10, Read(AHardwareFile("samples/Taken.wav", User())).frames);
    // With the save refused, no autochop dialog opens.
    EXPECT_EQ(nullptr, Top<AAutochopDialog>());
}

TEST_F(SampleAutochop, CancellingTheKitsNameWritesNoKit)
{
    ASampleModeController* mode = StartEditing(Beats());
    ASSERT_NE(nullptr, mode);
    PressAutochop();
    ASSERT_NE(nullptr, Detected());
    Yes();
    ASSERT_NE(nullptr, Top<ACategorizedSaveScreen>());
    // Exit cancels the name on the save screen.
    Post(Exit);
    EXPECT_FALSE(AHardwareFile("drumkits/Beats_Autochop.tndk", User()).Exists());
    // Control goes back to the mode's own screen, with no kit file left behind.
    EXPECT_EQ(static_cast<AScreen*>(mode->ShownScreen()), Firmware().TopScreen());
}

TEST_F(SampleAutochop, TheChopBankStopsAtTheLastBankWithChops)
{
    struct Case
    {
        int beats;
        int highest;
    };
    // Each case pairs a number of beats with the highest bank the dialog allows.
    for (const Case& c : {Case{11, 0}, Case{30, 2}, Case{200, 8}})
    {
        SCOPED_TRACE(c.beats);
        AutochopData* data = new AutochopData();
        data->fBeats.resize(static_cast<size_t>(c.beats));
        // Static, so that the lambda can stay captureless and still report which data the dialog
        // hands back.
        static AutochopData* sDone = nullptr;
        // Starts the dialog with no mode controller, using only the data the test built.
        ASSERT_TRUE(AAutochopDialog::Autochop([](bool, AModeController*, AutochopData* d) { sDone = d; }, nullptr,
                                              data));
        AAutochopDialog* dialog = Top<AAutochopDialog>();
        ASSERT_NE(nullptr, dialog);
        dialog->WaitForDetection();
        Pump();
        // The dialog found no beats in a data without sample; the test puts them back.
        const_cast<AutochopData*>(dialog->Data())->fBeats.resize(static_cast<size_t>(c.beats));
        // Twelve presses are more than enough to reach the top bank in every case, the highest
        // being 8.
        for (int i = 0; i < 12; ++i)
            Post(BankUp);
        EXPECT_EQ(c.highest, dialog->Bank());
        Post(BankDown);
        // One press down steps one bank lower, or stays at 0 when there is no higher bank.
        EXPECT_EQ(c.highest > 0 ? c.highest - 1 : 0, dialog->Bank());
        Post(Exit);
        // Exit passes the same data object back to the callback.
        EXPECT_EQ(data, sDone);
        // The test allocated the data, so the test frees it after the callback has run.
        delete data;
    }
}
