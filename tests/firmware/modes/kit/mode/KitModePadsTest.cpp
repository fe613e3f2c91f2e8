// Kit mode's pads through the firmware: pads strike the current kit's instruments through the
// engine facade at the pad's velocity and bank, releases reach the kits the notes were struck
// on, HOLD latches, ROLL repeats, Stop silences, pitch bend, and the audition screen.

#include "KitModeTestSupport.h"

#include "firmware/modes/kit/mode/AAuditionKitScreen.h"
#include "firmware/modes/kit/mode/AEditKitScreen.h"
#include "firmware/modes/kit/mode/AKeyspanKitScreen.h"
#include "firmware/lcd/controls/AScreenButton.h"

using namespace KitModeTest;

namespace
{
    class KitModePads : public KitModeFixture
    {
    };
}

TEST_F(KitModePads, TheMainModeStartsOnTheAuditionScreenShowingTheKit)
{
    AKitModeController* mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    EXPECT_EQ(AKitModeController::kAuditionScreen, mode->CurrentScreenIndex());
    EXPECT_FALSE(mode->Editing());
    EXPECT_EQ(mode->AuditionScreen(), Firmware().TopScreen());
    EXPECT_EQ("Test", mode->AuditionScreen()->KitName().Text());
    EXPECT_EQ("File", mode->AuditionScreen()->FButtonLabel(AScreen::kFButton1));
    EXPECT_EQ("Browse", mode->AuditionScreen()->FButtonLabel(AScreen::kFButton4));
    EXPECT_EQ(-5, mode->SelectedPropertyIndex());
}

TEST_F(KitModePads, APadStrikesTheNoteOfItsBankAndItsReleaseLetsItGo)
{
    AKitModeController* mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    struct Case
    {
        int bank;
        int pad;
        int note;
    };
    // Pad 12 is the next bank's first note.
    const Case cases[] = {{0, 0, 0}, {0, 5, 5}, {1, 2, 14}, {0, 12, 12}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.note);
        while (mode->BankIndex() < static_cast<uint32_t>(c.bank))
            Post(BankUp);
        while (mode->BankIndex() > static_cast<uint32_t>(c.bank))
            Post(BankDown);
        const bool hasInstrument = static_cast<bool>(mode->Kit()->InstrumentForNote(c.note, false));
        ASSERT_TRUE(hasInstrument);
        const int before = Voices();
        Pad(c.pad, 100);
        EXPECT_GT(Voices(), before); // the engine plays it at once
        EXPECT_EQ(std::vector<unsigned long>{static_cast<unsigned long>(c.note)}, mode->NotePlayer().SoundingNotes());
        EXPECT_EQ(c.pad, mode->CurrentPad());
        Pad(c.pad, 0);
        EXPECT_TRUE(mode->NotePlayer().SoundingNotes().empty());
    }
}

TEST_F(KitModePads, BankKeysStopAtTheFirstAndLastBankAndTheScreenShowsTheBank)
{
    AKitModeController* mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    Post(BankDown);
    EXPECT_EQ(0u, mode->BankIndex());
    for (int i = 0; i < 10; ++i)
        Post(BankUp);
    EXPECT_EQ(7u, mode->BankIndex());
    EXPECT_EQ("8", mode->AuditionScreen()->BankValue().Text());
    Pad(12, 127);
    EXPECT_EQ("C8", mode->CurrentPadName());
    Pad(12, 0);
}

TEST_F(KitModePads, AReStrikeOnAnotherKitIsReleasedOnBothKits)
{
    AKitModeController* mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    ADrumkit* first = mode->Kit();
    first->AddRef();
    // Gate instruments: each voice sounds until its own instrument is released.
    first->InstrumentForNote(0, false)->set_trigger_mode(2);
    Firmware().HandleRealtimeEvent(AFirmwareEvent(PadPress, new PadInfo{0, 90}, 0, nullptr, kNoModifiers));
    // Another kit becomes current while the note sounds, with another instrument for the
    // note; the note is struck again on it.
    ADrumkit* second = new ADrumkit(*first);
    second->InstrumentForNote(0, false)->set_id("another");
    mode->AssignCurrentKit(second);
    Firmware().HandleRealtimeEvent(AFirmwareEvent(PadPress, new PadInfo{0, 90}, 0, nullptr, kNoModifiers));
    EXPECT_EQ(2, mode->NotePlayer().Strikes(0));
    EXPECT_EQ(2, Voices());
    EXPECT_EQ(1, first->RefCount()); // the player keeps the instruments, not the kits
    Firmware().HandleRealtimeEvent(AFirmwareEvent(PadRelease, new PadInfo{0, 0}, 0, nullptr, kNoModifiers));
    EXPECT_TRUE(mode->NotePlayer().SoundingNotes().empty());
    // Both voices were released and run out.
    EXPECT_EQ(0, RunVoicesOut(400));
    first->InstrumentForNote(0, false)->set_trigger_mode(0);
    first->ReleaseRef();
}

TEST_F(KitModePads, HoldKeepsGateNotesSoundingUntilPressedAgainWithNoPadDown)
{
    AKitModeController* mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    // Pad 0 plays in gate mode: it goes through HOLD.
    mode->Kit()->InstrumentForNote(0, false)->set_trigger_mode(2);
    Post(HoldBegin); // nothing pressed, HOLD off: nothing
    EXPECT_FALSE(mode->NoteHolder().Holding());

    Pad(0, 100);
    Post(HoldBegin); // latches the pressed note
    EXPECT_TRUE(mode->NoteHolder().Holding());
    Pad(0, 0);
    EXPECT_TRUE(mode->NoteHolder().NoteIsHeld(0));
    EXPECT_EQ(1, mode->NotePlayer().Strikes(0)); // still sounding

    Post(HoldBegin); // no pad down: HOLD off, the latched note is released
    EXPECT_FALSE(mode->NoteHolder().Holding());
    EXPECT_FALSE(mode->NoteHolder().NoteIsHeld(0));
}

TEST_F(KitModePads, RollRepeatsAPressedPadUntilItIsReleased)
{
    AKitModeController* mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    Post(RollBegin);
    EXPECT_TRUE(mode->Rolling());
    Pad(3, 100);
    EXPECT_TRUE(mode->NoteRolls(3));
    // A repeat arrives as a release and a strike marked as rolling.
    const int before = Voices();
    AMidiInput::MidiEventData* repeat = new AMidiInput::MidiEventData();
    repeat->status = 0x90;
    repeat->data1 = 3;
    repeat->data2 = 100;
    Firmware().HandleRealtimeEvent(AFirmwareEvent(NoteOn, repeat, 0, nullptr, kRollingNote));
    EXPECT_GT(Voices(), before);
    Pad(3, 0);
    EXPECT_FALSE(mode->NoteRolls(3));
    Post(RollEnd);
    EXPECT_FALSE(mode->Rolling());
}

TEST_F(KitModePads, StopReleasesEverySoundingNoteAndClearsTheEngine)
{
    AKitModeController* mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    Firmware().HandleRealtimeEvent(AFirmwareEvent(PadPress, new PadInfo{1, 80}, 0, nullptr, kNoModifiers));
    Firmware().HandleRealtimeEvent(AFirmwareEvent(PadPress, new PadInfo{2, 80}, 0, nullptr, kNoModifiers));
    EXPECT_EQ(2u, mode->NotePlayer().SoundingNotes().size());
    Post(Stop);
    EXPECT_TRUE(mode->NotePlayer().SoundingNotes().empty());
    EXPECT_EQ(0, Voices());
}

TEST_F(KitModePads, ThePitchWheelBendsAcrossTheWholeRange)
{
    StartKitMode();
    const struct
    {
        int wheel;
        float position;
    } cases[] = {{0, 0.0f}, {8192, 0.5f}, {16383, 1.0f}, {4096, 0.25f}};
    for (const auto& c : cases)
    {
        MidiPitchWheel(c.wheel);
        // The sampler keeps the bend in semitones across the system's range.
        const float range = TheSampler()->PitchBendRange();
        EXPECT_NEAR((c.position - 0.5f) * 2.0f * range, TheSampler()->GlobalPitchBend(), 1e-3f) << c.wheel;
    }
    MidiPitchWheel(8192);
}

TEST_F(KitModePads, OnTheKeyspanScreenPadsChooseTheRangeInsteadOfSounding)
{
    AKitModeController* mode = StartKitMode();
    ASSERT_NE(nullptr, mode);
    Post(Edit);
    for (int i = 0; i < 5; ++i)
        SoftKey(AScreen::kNextArrowIdentifier);
    ASSERT_EQ(5, mode->CurrentPage());
    SoftKey(3); // "Keyspan"
    ASSERT_EQ(AKitModeController::kKeyspanScreen, mode->CurrentScreenIndex());
    SoftKey(1); // "End" selected
    const int before = Voices();
    Pad(7, 100);
    EXPECT_EQ(before, Voices());
    EXPECT_TRUE(mode->NotePlayer().SoundingNotes().empty());
    EXPECT_EQ("G0", mode->KeyspanScreen()->FButton(AScreen::kFButton2)->ValueText().Text());
    Pad(7, 0);
}
