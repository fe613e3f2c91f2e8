// Kit mode's soft-key pages through the firmware: every page's keys, paging both ways, the
// selection rules, data-wheel edits of each property (one pad or a whole bank), the
// information fields, LCD drags, and a picture of the kit edit screen.

#include "KitModeTestSupport.h"

#include "base/errors/AImplementationException.h"
#include "firmware/lcd/controls/AScreenButton.h"
#include "firmware/modes/kit/mode/AAuditionKitScreen.h"
#include "firmware/modes/kit/mode/AEditKitScreen.h"
#include "firmware/modes/kit/properties/KitPropertyHandlers.h"

#include <iostream>

using namespace KitModeTest;

namespace
{
    // Adds helpers on top of the kit mode fixture: one puts kit mode on its edit screen, one steps
    // to a soft-key page, and one reads the four soft-key labels of the current screen.
    class KitModePages : public KitModeFixture
    {
    protected:
        // Returns nullptr only when kit mode did not start, so callers guard with ASSERT_NE; a
        // failed EXPECT on the edit screen is recorded, but the mode is still returned.
        AKitModeController* StartEditing()
        {
            AKitModeController* mode = StartKitMode();
            if (mode == nullptr)
                return nullptr;
            Post(Edit);
            EXPECT_TRUE(mode->Editing());
            EXPECT_EQ(AKitModeController::kEditScreen, mode->CurrentScreenIndex());
            return mode;
        }

        void ShowPage(AKitModeController* mode, int page)
        {
            // The next arrow wraps after page 5, so any page from 0 to 5 is reached within five
            // presses from any start; the cap of six presses stops the loop on a page that never
            // comes up, leaving the failure to the ASSERT below.
            for (int guard = 0; guard < 6 && mode->CurrentPage() != page; ++guard)
                SoftKey(AScreen::kNextArrowIdentifier);
            ASSERT_EQ(page, mode->CurrentPage());
        }

        std::vector<std::string> Labels(AKitModeController* mode)
        {
            std::vector<std::string> labels;
            // Keys 0 to 3 are read in order, so the result lines up with the four-label lists the
            // tests compare it against.
            for (int key = 0; key < 4; ++key)
                labels.push_back(mode->CurrentScreen()->FButtonLabel(static_cast<AScreen::FButtonIndex>(key)));
            return labels;
        }
    };
}

TEST_F(KitModePages, EveryEditPageShowsItsKeysAndPagingWrapsBothWays)
{
    AKitModeController* mode = StartEditing();
    ASSERT_NE(nullptr, mode);
    // One list per edit page, indexed by the page number the mode reports; an empty string stands
    // for a key with no property.
    const std::vector<std::vector<std::string>> pages = {
        {"Volume", "Pan", "Pitch", "Trigger"},         {"Cut off", "Res", "", ""},
        {"Delay Snd", "Verb Snd", "", ""},             {"Attack", "Decay", "Sustain", "Release"},
        {"Start Pt", "End Pt", "Autochop", ""},        {"Start Vel", "End Vel", "Voice Grp", "Keyspan"}};
    // Each pass checks a page and then presses the next arrow, so after the sixth press the mode
    // has wrapped back to page 0.
    for (size_t page = 0; page < pages.size(); ++page)
    {
        EXPECT_EQ(static_cast<int>(page), mode->CurrentPage());
        EXPECT_EQ(pages[page], Labels(mode)) << page;
        SoftKey(AScreen::kNextArrowIdentifier);
    }
    EXPECT_EQ(0, mode->CurrentPage()); // past page 5
    // The previous arrow wraps the other way, from page 0 to page 5.
    SoftKey(AScreen::kPreviousArrowIdentifier);
    EXPECT_EQ(5, mode->CurrentPage());

    // Exit leaves edit for the audition screen, which has a single page, so the next arrow stays
    // on page 0.
    Post(Exit);
    EXPECT_EQ(AKitModeController::kAuditionScreen, mode->CurrentScreenIndex());
    SoftKey(AScreen::kNextArrowIdentifier);
    EXPECT_EQ(0, mode->CurrentPage()); // one page only
    EXPECT_EQ(std::vector<std::string>({"File", "Edit", "New", "Browse"}), Labels(mode));
}

TEST_F(KitModePages, TheSelectionStaysOnSelectableKeys)
{
    AKitModeController* mode = StartEditing();
    ASSERT_NE(nullptr, mode);
    SoftKey(3); // "Trigger"
    EXPECT_EQ(3, mode->SelectedPropertyIndex());
    // Trigger is the rightmost key, so moving the cursor right finds nothing to select.
    Cursor(1); // no key right of it
    EXPECT_EQ(3, mode->SelectedPropertyIndex());
    // Keys 2 and 3 are empty on page 1, so the selection falls back to key 1 (Res) rather than
    // landing on an empty key.
    SoftKey(AScreen::kNextArrowIdentifier); // page 1 has no key 3: the last selectable one
    EXPECT_EQ(1, mode->SelectedPropertyIndex());
    EXPECT_EQ(&sResonanceHandler, mode->SelectedPropertyHandler());
    Cursor(1);
    EXPECT_EQ(1, mode->SelectedPropertyIndex());
}

TEST_F(KitModePages, ADataStepChangesEachPropertyOfThePad)
{
    AKitModeController* mode = StartEditing();
    ASSERT_NE(nullptr, mode);
    // A press and release makes pad 1 current without leaving it held.
    Pad(1, 100);
    Pad(1, 0);
    ASSERT_EQ(1, mode->CurrentPad());
    ADrumkit* kit = mode->Kit();
    ASSERT_TRUE(kit->LayerHasSample(1, 0));
    struct Case
    {
        int page;
        int slot;
        const AKitPropertyHandler* handler;
        float step;
    };
    // Each case gives the page, the key, the handler that key must select, and the step size; the
    // sign of the step sets the expected direction, e.g. Volume stepped by -1 must go down.
    const Case cases[] = {
        {0, 0, &sVolumeProperty, -1},   {0, 1, &sPanProperty, 2},          {0, 2, &sPitchHandler, 1},
        {0, 3, &sTriggerHandler, 1},    {1, 0, &sCutOffHandler, -1},       {1, 1, &sResonanceHandler, 1},
        {2, 0, &sDelaySendHandler, 1},  {2, 1, &sVerbSendHandler, 1},      {3, 0, &sAttackHandler, 1},
        {3, 1, &sDecayHandler, 1},      {3, 2, &sSustainHandler, -1},      {3, 3, &sReleaseHandler, 1},
        {4, 0, &sStartPointHandler, 1}, {4, 1, &sEndPointHandler, -1},     {5, 0, &sStartVelocityHandler, 1},
        {5, 1, &sEndVelocityHandler, -1}, {5, 2, &sVoiceGroupHandler, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.handler->fName);
        ShowPage(mode, c.page);
        SoftKey(c.slot);
        ASSERT_EQ(c.handler, mode->SelectedPropertyHandler());
        const int before = c.handler->Value(kit, 1, 0);
        // Pad 2 is read before and after to show that the step changes the current pad only.
        const int otherBefore = c.handler->Value(kit, 2, 0);
        Step(c.step);
        const int after = c.handler->Value(kit, 1, 0);
        EXPECT_NE(before, after);
        EXPECT_EQ(c.step > 0, after > before);
        EXPECT_EQ(otherBefore, c.handler->Value(kit, 2, 0)); // one pad only
        EXPECT_TRUE(mode->IsDirty());
        // The key's value text must be the handler's formatted value, so the display follows each
        // edit.
        EXPECT_EQ(c.handler->FormattedValue(kit, 1, 0),
                  mode->CurrentScreen()->FButton(static_cast<AScreen::FButtonIndex>(c.slot))->ValueText().Text());
    }
}

TEST_F(KitModePages, TheKitKeyEditsEveryPadOfTheBankThatHasASampleOnTheLayer)
{
    AKitModeController* mode = StartEditing();
    ASSERT_NE(nullptr, mode);
    ADrumkit* kit = mode->Kit();
    // Pad 5 loses its instrument: it is skipped, not made.
    kit->getInstrumentList()->del_instrument_for_note(5);
    SoftKey(1); // "Pan"
    std::vector<int> before;
    // Records Pan for notes 0 to 13, the whole first bank and two notes of the next; -1000 marks a
    // note with no sample on layer 0.
    for (int note = 0; note < 14; ++note)
        before.push_back(kit->LayerHasSample(note, 0) ? sPanProperty.Value(kit, note, 0) : -1000);
    // With the kit button held, the step applies to the whole bank, reported as multi-edit mode 1.
    Step(3, kKitButtonPressed);
    EXPECT_EQ(1, mode->MultiEditMode());
    for (int note = 0; note < 12; ++note)
    {
        if (note == 5)
        {
            // The bank edit must not make an instrument for the pad that lost one.
            EXPECT_FALSE(kit->InstrumentForNote(5, false));
        }
        else if (kit->LayerHasSample(note, 0))
        {
            EXPECT_NE(before[static_cast<size_t>(note)], sPanProperty.Value(kit, note, 0)) << note;
        }
    }
    // Note 12 keeping its Pan shows that the bank edit stops at the edge of the bank.
    if (kit->LayerHasSample(12, 0)) // pad 12 is the next bank's first note
    {
        EXPECT_EQ(before[12], sPanProperty.Value(kit, 12, 0));
    }
}

TEST_F(KitModePages, TheLayerAndPadFieldsWrapAndTheInformationLineFollows)
{
    AKitModeController* mode = StartEditing();
    ASSERT_NE(nullptr, mode);
    AEditKitScreen* screen = mode->EditScreen();
    // Negative indices select the fields above the soft keys; -1 is the layer field.
    Click(-1); // the layer field
    EXPECT_EQ(-1, mode->SelectedPropertyIndex());
    // Stepping down from layer 0 wraps to index 15, which is shown one-based as "16".
    Step(-1);
    EXPECT_EQ(15, mode->CurrentLayerIndex());
    EXPECT_EQ("16", screen->LayerValue().Text());
    EXPECT_EQ("<none>", screen->SampleName().Text()); // no layer 16 on this pad
    Step(1);
    EXPECT_EQ(0, mode->CurrentLayerIndex());

    Click(-4); // the pad field
    // Twelve steps from pad 0 reach pad 12 (C1, the next bank's first note); one more step wraps
    // back to pad 0 (C0), whose layer 0 names a sample.
    for (int i = 0; i < 12; ++i)
        Step(1);
    EXPECT_EQ(12, mode->CurrentPad());
    EXPECT_EQ("C1", screen->PadName().Text());
    Step(1);
    EXPECT_EQ(0, mode->CurrentPad());
    EXPECT_EQ("C0", screen->PadName().Text());
    EXPECT_NE("<none>", screen->SampleName().Text());
}

// The pad's Volume and Pan move one step each way with the Up and Down keys: on a pad of the
// kit and on a pad of the next bank given a new sample.
TEST_F(KitModePages, UpAndDownMoveVolumeAndPanOneStep)
{
    AKitModeController* mode = StartEditing();
    ASSERT_NE(nullptr, mode);
    ADrumkit* kit = mode->Kit();
    const AHardwareFile sample = Wav("samples/Test/Tone.wav", 4000);
    // The first pass edits a pad of the kit; the second goes up a bank and gives pad 8 a new
    // sample, so the keys are also tried on a pad that had no sample before.
    for (bool newSample : {false, true})
    {
        SCOPED_TRACE(newSample ? "a new sample in the next bank" : "a pad of the kit");
        if (newSample)
        {
            Post(BankUp);
            Pad(8, 100);
            Pad(8, 0);
            ASSERT_TRUE(mode->SetPadSample(8, sample));
        }
        for (int slot : {0, 1})
        {
            SoftKey(slot);
            const AKitPropertyHandler* handler = mode->SelectedPropertyHandler();
            ASSERT_NE(nullptr, handler);
            SCOPED_TRACE(handler->fName);
            // The note comes from the mode, since in the second bank it differs from the pad
            // index.
            const int note = static_cast<int>(mode->CurrentNote());
            const int before = handler->Value(kit, note, 0);
            Key(juce::KeyPress::upKey);
            Pump();
            // One Up moves the value one step and two Downs end one step below the start, e.g. 50,
            // then 51, then 49.
            EXPECT_EQ(before + 1, handler->Value(kit, note, 0));
            Key(juce::KeyPress::downKey);
            Pump();
            Key(juce::KeyPress::downKey);
            Pump();
            EXPECT_EQ(before - 1, handler->Value(kit, note, 0));
        }
    }
}

// Every numeric property of pad 0 answers the Up and Down keys: one key moves it, the other
// moves it back, and after a second move and Save the kit read back from its file shows what
// the pad showed. A value at the top of its range is tried downwards first.
TEST_F(KitModePages, UpAndDownKeysStepEveryPropertyAndTheSavedKitFollows)
{
    AKitModeController* mode = StartEditing();
    ASSERT_NE(nullptr, mode);
    Pad(0, 100);
    Pad(0, 0);
    ASSERT_EQ(0, mode->CurrentPad());
    ADrumkit* kit = mode->Kit();
    ASSERT_TRUE(kit->LayerHasSample(0, 0));
    struct Case
    {
        int page;
        int slot;
        const AKitPropertyHandler* handler;
        bool upFirst;
    };
    const Case cases[] = {
        {0, 0, &sVolumeProperty, true},       {0, 1, &sPanProperty, true},        {0, 2, &sPitchHandler, true},
        {0, 3, &sTriggerHandler, true},       {1, 0, &sCutOffHandler, false},     {1, 1, &sResonanceHandler, true},
        {2, 0, &sDelaySendHandler, true},     {2, 1, &sVerbSendHandler, true},    {3, 0, &sAttackHandler, true},
        {3, 1, &sDecayHandler, true},         {3, 2, &sSustainHandler, false},    {3, 3, &sReleaseHandler, true},
        {4, 0, &sStartPointHandler, true},    {4, 1, &sEndPointHandler, false},   {5, 0, &sStartVelocityHandler, true},
        {5, 1, &sEndVelocityHandler, true},   {5, 2, &sVoiceGroupHandler, true},
    };
    std::vector<int> shown;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.handler->fName);
        ShowPage(mode, c.page);
        SoftKey(c.slot);
        ASSERT_EQ(c.handler, mode->SelectedPropertyHandler());
        // Cases marked false start with Down, for the values that sit at the top of their range,
        // as the comment above the test says.
        const int first = c.upFirst ? juce::KeyPress::upKey : juce::KeyPress::downKey;
        const int back = c.upFirst ? juce::KeyPress::downKey : juce::KeyPress::upKey;
        const int before = c.handler->Value(kit, 0, 0);
        Key(first);
        const int moved = c.handler->Value(kit, 0, 0);
        EXPECT_EQ(c.upFirst, moved > before) << before << " -> " << moved;
        Key(back);
        // The opposite key must restore the exact starting value, and the first key again must
        // reproduce the same moved value, which is kept for comparison after Save.
        EXPECT_EQ(before, c.handler->Value(kit, 0, 0));
        Key(first);
        EXPECT_EQ(moved, c.handler->Value(kit, 0, 0));
        EXPECT_EQ(c.handler->FormattedValue(kit, 0, 0),
                  mode->CurrentScreen()->FButton(static_cast<AScreen::FButtonIndex>(c.slot))->ValueText().Text());
        shown.push_back(moved);
    }
    ASSERT_TRUE(mode->IsDirty());
    // Save clears the dirty flag; DismissNotices removes any notice that the save raised.
    Post(Save);
    DismissNotices();
    EXPECT_FALSE(mode->IsDirty());
    // The kit is read again from its file, apart from the mode's kit, so the comparison shows what
    // was written; the test releases its reference at the end.
    ADrumkit* saved = ADrumkit::load(fUserKit, kMsgKitLoadProgress, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, saved);
    for (size_t i = 0; i < shown.size(); ++i)
    {
        const AKitPropertyHandler* handler = cases[i].handler;
        EXPECT_EQ(shown[i], handler->Value(saved, 0, 0)) << handler->fName;
    }
    saved->ReleaseRef();
}

TEST_F(KitModePages, ADragOfAGaugeChangesThePadOnTheFirmwareThread)
{
    AKitModeController* mode = StartEditing();
    ASSERT_NE(nullptr, mode);
    ADrumkit* kit = mode->Kit();
    const int before = sVolumeProperty.Value(kit, 0, 0);
    const float at = mode->EditScreen()->VolumeGauge().FloatValue();
    // The gauge is dragged 0.2 below its current position; the change is queued and reaches the
    // kit only when Pump lets the firmware thread apply it.
    mode->ScreenControlChanged(at - 0.2f, -0.2f, "Volume");
    EXPECT_EQ(before, sVolumeProperty.Value(kit, 0, 0)); // not yet: the firmware thread applies it
    Pump();
    EXPECT_LT(sVolumeProperty.Value(kit, 0, 0), before);
    EXPECT_TRUE(mode->IsDirty());
    // An unknown control name makes applying the queued changes throw; both calls sit in one block
    // because either may throw.
    EXPECT_THROW(
        {
            mode->ScreenControlChanged(0.5f, 0.1f, "NoSuchControl");
            mode->ApplyControlChanges();
        },
        AImplementationException);
}

TEST_F(KitModePages, TheKitEditScreenIsDrawnIntoAPicture)
{
    AKitModeController* mode = StartEditing();
    ASSERT_NE(nullptr, mode);
    Pad(0, 100);
    Pad(0, 0);
    // Renders the edit screen, with pad 0 current, into the test display's 500 by 240 buffer.
    Draw();
    const juce::Image& image = fDisplay.Buffer();
    ASSERT_EQ(500, image.getWidth());
    ASSERT_EQ(240, image.getHeight());
    const juce::File picture = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                                   .getParentDirectory()
                                   .getChildFile("kit-edit-screen.png");
    // Deleting any earlier picture first means the read-back below can only succeed on the file
    // written now.
    picture.deleteFile();
    {
        // The inner scope closes the stream, so the PNG is complete on disk before it is loaded
        // again.
        juce::FileOutputStream stream(picture);
        ASSERT_TRUE(stream.openedOk());
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, stream));
    }
    const juce::Image read = juce::ImageFileFormat::loadFrom(picture);
    ASSERT_TRUE(read.isValid());
    EXPECT_EQ(500, read.getWidth());
    // The volume cell of the lower panel is steel blue, not the empty display.
    EXPECT_NE(image.getPixelAt(0, 235), image.getPixelAt(55, 170));
    // Prints where the picture was written so that it can be looked at after the run.
    std::cout << "Kit edit screen: " << picture.getFullPathName() << std::endl;
}
