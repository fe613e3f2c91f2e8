// Kit mode's pad editing flows through the firmware: layers, copy and paste, clearing pads and
// layers, the key span and autochop pages (the autochop result handed over as the dialog hands
// it, with chop points made by the test), and the sample and pattern child modes.

#include "KitModeTestSupport.h"

#include "firmware/modes/kit/mode/AKeyspanKitScreen.h"
#include "firmware/modes/kit/properties/KitPropertyHandlers.h"
#include "firmware/modes/model/pattern/APattern.h"
#include "firmware/modes/pattern/APatternModeController.h"
#include "firmware/modes/model/sample/AAutochopDialog.h"
#include "firmware/modes/sample/ASampleModeController.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace KitModeTest;

namespace
{
    class KitModeFlows : public KitModeFixture
    {
    protected:
        AKitModeController* StartEditing()
        {
            AKitModeController* mode = StartKitMode();
            if (mode != nullptr)
                Post(Edit);
            return mode;
        }
        void ShowPage(AKitModeController* mode, int page)
        {
            for (int guard = 0; guard < 6 && mode->CurrentPage() != page; ++guard)
                SoftKey(AScreen::kNextArrowIdentifier);
            ASSERT_EQ(page, mode->CurrentPage());
        }
        // In kit mode the Sample key opens a sample child while a pad is held.
        static FirmwareEventModifiers PadHeld() { return static_cast<FirmwareEventModifiers>(AFirmwareEvent::AnyPadModifierMask()); }
        void SelectPad(int pad)
        {
            Pad(pad, 100);
            Pad(pad, 0);
        }
        static AHardwareFile SampleFileOf(ADrumkit* kit, int note, int layer = 0)
        {
            const boost::shared_ptr<D2Urod::Instrument> instrument = kit->InstrumentForNote(note, false);
            if (!instrument || !instrument->ValidLayer(layer))
                return AHardwareFile();
            return instrument->get_layer(layer)->file();
        }
        void ClearNotes(ADrumkit* kit, int first, int last)
        {
            for (int note = first; note <= last; ++note)
                kit->getInstrumentList()->del_instrument_for_note(note);
        }
    };
}

TEST_F(KitModeFlows, LayersOutsideTheSixteenAreRefused)
{
    AKitModeController* mode = StartEditing();
    ASSERT_NE(nullptr, mode);
    EXPECT_FALSE(mode->EditPadLayer(16));
    EXPECT_FALSE(mode->EditPadLayer(-1));
    EXPECT_EQ(0, mode->CurrentLayerIndex());
    EXPECT_TRUE(mode->EditPadLayer(0));
    Post(Track, 2); // track key 2: layer 2
    EXPECT_EQ(1, mode->CurrentLayerIndex());
    Post(Track, 9); // the upper half: layer 10
    EXPECT_EQ(9, mode->CurrentLayerIndex());
    EXPECT_EQ(2, mode->LayerButtonId());
}

TEST_F(KitModeFlows, APadIsCopiedAndPastedOnceAndAFullPadAsksFirst)
{
    AKitModeController* mode = StartEditing();
    ASSERT_NE(nullptr, mode);
    ADrumkit* kit = mode->Kit();
    ClearNotes(kit, 9, 9);
    Click(-4); // the pad field: Insert/Copy works on pads
    const AHardwareFile source = SampleFileOf(kit, 0);
    Post(InsertCopy);
    EXPECT_TRUE(mode->PadCopied());
    kit->InstrumentForNote(0, false)->get_layer(0)->set_pitch(5.0f); // later changes stay out of the copy

    SelectPad(9);
    Post(InsertCopy); // an empty pad takes it without a question
    EXPECT_FALSE(mode->PadCopied());
    EXPECT_EQ(source, SampleFileOf(kit, 9));
    EXPECT_EQ(0.0f, kit->InstrumentForNote(9, false)->get_layer(0)->get_pitch());
    EXPECT_TRUE(mode->IsDirty());

    Post(InsertCopy); // copies pad 9
    SelectPad(2);
    Post(InsertCopy);
    EXPECT_EQ("Overwrite current pad?", TopMessage());
    No();
    EXPECT_TRUE(mode->PadCopied());
    EXPECT_NE(source, SampleFileOf(kit, 2));
    Post(InsertCopy);
    Yes();
    EXPECT_FALSE(mode->PadCopied());
    EXPECT_EQ(source, SampleFileOf(kit, 2));

    SelectPad(10);
    ClearNotes(kit, 10, 10);
    Post(InsertCopy);
    EXPECT_EQ("There is nothing to copy on this pad.", TopMessage());
    DismissNotices();
}

TEST_F(KitModeFlows, DeleteClearsThePadOrTheLayerAfterAsking)
{
    AKitModeController* mode = StartEditing();
    ASSERT_NE(nullptr, mode);
    ADrumkit* kit = mode->Kit();
    SelectPad(3);
    Click(-1); // the layer field
    Post(Delete);
    EXPECT_EQ("Are you sure you want to clear layer 1 of D#0?", TopMessage());
    Yes();
    EXPECT_TRUE(kit->InstrumentForNote(3, false));
    EXPECT_FALSE(kit->InstrumentForNote(3, false)->ValidLayer(0));

    Click(-4); // the pad field
    Post(Delete);
    EXPECT_EQ("Are you sure you want to clear D#0?", TopMessage());
    No();
    EXPECT_TRUE(kit->InstrumentForNote(3, false));
    Post(Delete);
    Yes();
    EXPECT_FALSE(kit->InstrumentForNote(3, false));
    EXPECT_TRUE(mode->IsDirty());
}

TEST_F(KitModeFlows, AKeySpanFillsTheRangeWithPitchedCopiesAfterAskingAboutFullPads)
{
    AKitModeController* mode = StartEditing();
    ASSERT_NE(nullptr, mode);
    ADrumkit* kit = mode->Kit();
    const AHardwareFile source = SampleFileOf(kit, 0);
    ShowPage(mode, 5);
    SoftKey(3); // "Keyspan"
    ASSERT_EQ(AKitModeController::kKeyspanScreen, mode->CurrentScreenIndex());
    EXPECT_FALSE(mode->Editing());
    EXPECT_EQ(0, sKeyspanStartNoteHandler.GetValue());
    SoftKey(1); // "End"
    for (int i = 0; i < 3; ++i)
        Step(1);
    EXPECT_EQ(3, sKeyspanEndNoteHandler.GetValue());
    EXPECT_EQ("Bank 0", mode->KeyspanScreen()->EndBank().Text());
    SoftKey(3); // "Complete": notes 1 to 3 hold data
    EXPECT_EQ("Pads with data will be overwritten.", TopMessage());
    SoftKey(3); // OK
    for (int note = 1; note <= 3; ++note)
    {
        EXPECT_EQ(source, SampleFileOf(kit, note)) << note;
        EXPECT_FLOAT_EQ(static_cast<float>(note), kit->InstrumentForNote(note, false)->get_layer(0)->get_pitch());
    }
    EXPECT_EQ(AKitModeController::kEditScreen, mode->CurrentScreenIndex());
    EXPECT_TRUE(mode->Editing());
    EXPECT_TRUE(mode->IsDirty());
}

TEST_F(KitModeFlows, AKeySpanOverEmptyPadsAsksNothingAndCancelFillsNothing)
{
    AKitModeController* mode = StartEditing();
    ASSERT_NE(nullptr, mode);
    ADrumkit* kit = mode->Kit();
    ClearNotes(kit, 13, 15);
    ShowPage(mode, 5);
    SoftKey(3);
    SoftKey(1);
    Step(2);
    SoftKey(2); // "Cancel"
    EXPECT_FALSE(kit->InstrumentForNote(13, false));
    EXPECT_EQ(AKitModeController::kEditScreen, mode->CurrentScreenIndex());

    // Rooted on pad 12 of bank 0 (note 12): the edit screen comes back on bank 1.
    SelectPad(12);
    ShowPage(mode, 5);
    SoftKey(3);
    ASSERT_EQ(AKitModeController::kKeyspanScreen, mode->CurrentScreenIndex());
    EXPECT_EQ(12, sKeyspanStartNoteHandler.GetValue());
    SoftKey(1);
    for (int i = 0; i < 3; ++i)
        Step(1); // one note per step
    SoftKey(3); // 13 to 15 are empty: no question
    EXPECT_EQ("", TopMessage());
    EXPECT_TRUE(kit->InstrumentForNote(15, false));
    EXPECT_EQ(1u, mode->BankIndex());
}

TEST_F(KitModeFlows, APadWithoutSamplesRefusesTheKeySpanAndAutochop)
{
    AKitModeController* mode = StartEditing();
    ASSERT_NE(nullptr, mode);
    ClearNotes(mode->Kit(), 11, 11);
    SelectPad(11);
    ShowPage(mode, 5);
    SoftKey(3);
    EXPECT_EQ("The selected pad has no samples.\n\nPress OK, then select a pad that has a sample\nand try again.",
              TopMessage());
    DismissNotices();
    ShowPage(mode, 4);
    SoftKey(2); // "Autochop"
    EXPECT_EQ("The selected layer has no sample.\n\nPress OK, then select a layer that has a sample\nand try again.",
              TopMessage());
    DismissNotices();
    EXPECT_EQ(AKitModeController::kEditScreen, mode->CurrentScreenIndex());
}

TEST_F(KitModeFlows, AutochopLaysTheChopsOverTheNotesFromTheCurrentOne)
{
    AKitModeController* mode = StartEditing();
    ASSERT_NE(nullptr, mode);
    ADrumkit* kit = mode->Kit();
    const AHardwareFile loop = Wav("samples/Test/Loop.wav", 8000);
    ClearNotes(kit, 20, 30);
    Post(BankUp);
    SelectPad(8); // note 20
    ASSERT_EQ(20u, mode->CurrentNote());
    ASSERT_TRUE(mode->SetPadSample(8, loop));

    // The autochop dialog opens on the layer's sample; its cancel changes nothing.
    ShowPage(mode, 4);
    SoftKey(2);
    ASSERT_NE(nullptr, Top<AAutochopDialog>());
    SoftKey(2);
    EXPECT_EQ(AKitModeController::kEditScreen, mode->CurrentScreenIndex());

    // Its OK hands over the chop points (four chops made by the test).
    AutochopData* data = new AutochopData(kit->InstrumentForNote(20, false)->get_layer(0)->get_sample());
    data->fBeats = {0, 2000, 4000, 6000};
    data->fSourceNote = 20;
    AKitModeController::AutochopComplete(true, mode, data);
    Pump();
    ASSERT_EQ(AKitModeController::kAutochopScreen, mode->CurrentScreenIndex());
    EXPECT_EQ(4, sAutochopChopEndHandler.GetValue());
    EXPECT_EQ(0, sAutochopChopStartHandler.GetValue());
    EXPECT_EQ(23, mode->AutochopSaveEndNote(20));
    SoftKey(AScreen::kNextArrowIdentifier);
    SoftKey(1); // "Complete": 21 to 23 are empty, no question
    EXPECT_EQ("", TopMessage());
    for (int note = 20; note <= 23; ++note)
        EXPECT_TRUE(kit->LayerHasSample(note, 0)) << note;
    EXPECT_FALSE(kit->InstrumentForNote(24, false));
    EXPECT_TRUE(mode->IsDirty());
    EXPECT_EQ(AKitModeController::kEditScreen, mode->CurrentScreenIndex());

    // Chops 2 to 5 of a new analysis fill three notes.
    data = new AutochopData(kit->InstrumentForNote(20, false)->get_layer(0)->get_sample());
    data->fBeats = {0, 1000, 2000, 3000, 4000, 5000};
    data->fSourceNote = 20;
    AKitModeController::AutochopComplete(true, mode, data);
    Pump();
    SoftKey(2); // "Chop End"
    Step(-1);
    SoftKey(1); // "Chop Start": one chop per step
    Step(1);
    Step(1);
    EXPECT_EQ(2, sAutochopChopStartHandler.GetValue());
    EXPECT_EQ(5, sAutochopChopEndHandler.GetValue());
    EXPECT_EQ(22, mode->AutochopSaveEndNote(20));
}

TEST_F(KitModeFlows, TheSampleKeyStartsSampleModeOnAnEmptyLayerAndAsksOnAFullOne)
{
    AKitModeController* mode = StartEditing();
    ASSERT_NE(nullptr, mode);
    ClearNotes(mode->Kit(), 7, 7);
    SelectPad(7);
    Post(SampleMode, 0, PadHeld());
    auto* sample = dynamic_cast<ASampleModeController*>(mode->GetChildController());
    ASSERT_NE(nullptr, sample);
    EXPECT_TRUE(sample->Active());
    ASSERT_NE(nullptr, sample->Sample());
    EXPECT_EQ(fManager->GetNewSample(), sample->Sample()->File());
    sample->Deactivate(true);
    Pump();
    EXPECT_EQ(nullptr, mode->GetChildController());

    SelectPad(0);
    Post(SampleMode, 0, PadHeld());
    EXPECT_EQ("\nThere is a sample on this layer.\n\nAre you sure you want to replace it?", TopMessage());
    No();
    // Not started, and gone: kit mode takes the next child.
    EXPECT_EQ(nullptr, mode->GetChildController());
    Post(SampleMode, 0, PadHeld());
    Yes();
    sample = dynamic_cast<ASampleModeController*>(mode->GetChildController());
    ASSERT_NE(nullptr, sample);
    EXPECT_TRUE(sample->Active());
}

TEST_F(KitModeFlows, ThePatternKeyStartsPatternModeOnTheCurrentKit)
{
    AKitModeController* mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    Post(PatternMode, 0, kEditButtonPressed);
    auto* pattern = dynamic_cast<APatternModeController*>(mode->GetChildController());
    ASSERT_NE(nullptr, pattern);
    EXPECT_TRUE(pattern->Active());
    ASSERT_NE(nullptr, pattern->CurrentPattern());
    EXPECT_FALSE(pattern->CurrentPattern()->Writable());
    ADrumkit* track0 = pattern->CurrentPattern()->KitForTrack(0);
    EXPECT_EQ(mode->Kit(), track0);
    if (track0 != nullptr)
        track0->ReleaseRef();
}

TEST_F(KitModeFlows, ThePatternKeyAsksToSaveAChangedKitFirst)
{
    AKitModeController* mode = StartEditing();
    ASSERT_NE(nullptr, mode);
    SoftKey(1);
    Step(2);
    ASSERT_TRUE(mode->IsDirty());
    Post(PatternMode, 0, kEditButtonPressed);
    EXPECT_EQ("\nQuick creating a pattern...\n\n\n\nDo you want to save your changes?", TopMessage());
    Yes();
    DismissNotices();
    EXPECT_FALSE(mode->IsDirty());
    auto* pattern = dynamic_cast<APatternModeController*>(mode->GetChildController());
    ASSERT_NE(nullptr, pattern);
    EXPECT_TRUE(pattern->Active());
}

TEST_F(KitModeFlows, APatternKeyWhoseSaveFailsLeavesKitModeWorking)
{
    AKitModeController* mode = StartEditing();
    ASSERT_NE(nullptr, mode);
    SoftKey(1);
    Step(2);
    if (!LockFolder(UserPath("drumkits")))
        GTEST_SKIP() << "the folder cannot be made read-only here";
    Post(PatternMode, 0, kEditButtonPressed);
    Yes();
    DismissNotices();
    EXPECT_TRUE(mode->IsDirty());
    EXPECT_EQ(nullptr, mode->GetChildController()); // nothing started, nothing left linked
    EXPECT_TRUE(mode->WantsChildMode(AModeController::Pattern));
}

// Clearing a layer while its pad sounds: the audio thread renders the pad's notes from the
// layer slots meanwhile, so the slot is emptied under the engine lock and the layer let go
// off the audio thread. Run under ThreadSanitizer this loop shows any unguarded change.
TEST_F(KitModeFlows, ALayerIsClearedSafelyWhileItsPadSounds)
{
    AKitModeController* mode = StartEditing();
    ASSERT_NE(nullptr, mode);
    ADrumkit* kit = mode->Kit();

    std::atomic<bool> stop{false};
    std::thread audio([&stop] {
        float left[256];
        float right[256];
        float* outputs[2] = {left, right};
        while (!stop.load())
        {
            Core::PluginDrive(nullptr, outputs, 256);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    int cleared = 0;
    for (int pad = 0; pad < 12; ++pad)
    {
        const boost::shared_ptr<D2Urod::Instrument> instrument = kit->InstrumentForNote(pad, false);
        if (!instrument || !instrument->ValidLayer(0))
            continue;
        SelectPad(pad); // it sounds on while the layer goes
        Click(-1);      // the layer field
        Post(Delete);
        Yes();
        EXPECT_FALSE(instrument->ValidLayer(0)) << pad;
        ++cleared;
    }
    stop = true;
    audio.join();
    EXPECT_GT(cleared, 3);
}
