#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "DialogTestSupport.h"
#include "base/messages/AFloatMessage.h"
#include "firmware/lcd/screens/AAlertDialog.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/lcd/screens/AModalDialog.h"

using namespace ScreenTest;

namespace
{
    // A dialog that records what reaches its own handling and takes only function buttons.
    template <class Base>
    class Recording : public Base
    {
    public:
        struct Seen
        {
            FirmwareEventType fType;
            int32_t fData;
        };

        bool HandleEventImpl(const AFirmwareEvent& event) override
        {
            fSeen.push_back(Seen{event.Type(), event.IntValue()});
            return event.Type() == FunctionButton;
        }

        void Display(ADisplay& display) override
        {
            this->PreDraw(display);
            this->PostDraw(display);
        }

        std::vector<Seen> fSeen;
    };

    using TestDialog = Recording<AModalDialog>;
    using TestAlert = Recording<AAlertDialog>;

    class AModalDialogTest : public DialogTest
    {
    };
}

TEST_F(AModalDialogTest, PlanesAndShow)
{
    TestDialog dialog;
    TestAlert alert;
    EXPECT_EQ(dialog.ZOrder(), AScreen::kModalPlane);
    EXPECT_EQ(alert.ZOrder(), AScreen::kAlertPlane);
    EXPECT_FALSE(dialog.Active());

    // An alert shown before a modal dialog stays above it.
    EXPECT_TRUE(alert.Show());
    EXPECT_TRUE(dialog.Show());
    EXPECT_EQ(Top(), &alert);
    EXPECT_EQ(FirmwareStack().FirstHandler(), &alert);

    // A mode screen pushed meanwhile goes under both.
    TestScreen later;
    FirmwareStack().PushScreen(&later, &mode);
    EXPECT_EQ(Top(), &alert);

    alert.Remove();
    EXPECT_EQ(Top(), &dialog);
    // The topmost mode is still found under a dialog.
    EXPECT_EQ(FirmwareStack().FirstHandlerOfType<RecordingHandler>(), &mode);
    dialog.Remove();
    EXPECT_EQ(Top(), &later);
    FirmwareStack().PopScreen(&later);
}

// Which handler gets which queued event while a dialog is topmost over a mode screen.
TEST_F(AModalDialogTest, QueuedEventDispatchTable)
{
    const intptr_t noIdentifier = AScreenWidget::kNoIdentifier;
    // The identifier as a LCD component on a 64-bit machine might hand over the 32-bit pattern.
    const intptr_t noIdentifierPattern = static_cast<intptr_t>(uint32_t(0xEFFFFFFF));
    struct Case
    {
        const char* name;
        FirmwareEventType type;
        intptr_t data;
        // What the dialog's own handling sees (NoEventType: nothing).
        FirmwareEventType dialogSees;
        int32_t dialogData;
        bool modeSees;
    };
    const Case cases[] = {
        {"soft key F1", FunctionButton, 0, FunctionButton, 0, false},
        {"click on F4", MouseDown, 3, FunctionButton, 3, false},
        {"click on the > arrow", MouseDown, 6, FunctionButton, 6, false},
        {"click on a property row", MouseDown, -2, MouseDown, -2, false},
        {"click without identifier", MouseDown, noIdentifier, MouseDown, AScreenWidget::kNoIdentifier, false},
        {"click without identifier, 32-bit pattern", MouseDown, noIdentifierPattern, MouseDown,
         AScreenWidget::kNoIdentifier, false},
        {"key press", KeyPress, 65, KeyPress, 65, false},
        {"exit", Exit, 0, Exit, 0, false},
        {"play", Play, 0, Play, 0, false},
        {"effect bus", EffectMode, 0, EffectMode, 0, true},
        {"song loaded", SongDataLoadComplete, 0, SongDataLoadComplete, 0, true},
        {"kit loaded", KitDataLoadComplete, 0, KitDataLoadComplete, 0, true},
        {"restore state", RestoreState, 0, RestoreState, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestDialog dialog;
        dialog.Show();
        const size_t modeBefore = mode.Events().size();

        EXPECT_TRUE(Post(c.type, c.data));

        ASSERT_EQ(dialog.fSeen.size(), 1u);
        EXPECT_EQ(dialog.fSeen[0].fType, c.dialogSees);
        EXPECT_EQ(dialog.fSeen[0].fData, c.dialogData);
        EXPECT_EQ(mode.Events().size(), modeBefore + (c.modeSees ? 1 : 0));
        dialog.Remove();
    }
}

TEST_F(AModalDialogTest, PassingEventsReachAWaitingEntryBelowTheTop)
{
    TestAlert alert;
    TestDialog dialog;
    RecordingHandler below(false);
    TestScreen belowScreen(AScreen::kModalPlane);
    FirmwareStack().PushScreen(&belowScreen, &below);
    dialog.Show();
    alert.Show();

    EXPECT_TRUE(Post(KitDataLoadComplete));
    EXPECT_EQ(alert.fSeen.size(), 1u);
    EXPECT_EQ(dialog.fSeen.size(), 1u);
    EXPECT_EQ(below.Events(), std::vector<FirmwareEventType>{KitDataLoadComplete});
    EXPECT_EQ(mode.Events(), std::vector<FirmwareEventType>{KitDataLoadComplete});

    alert.Remove();
    dialog.Remove();
    FirmwareStack().PopScreen(&belowScreen);
}

// Every realtime event stops at the dialog; the payloads of the realtime copies are released
// (checked by the address sanitizer's leak report).
TEST_F(AModalDialogTest, RealtimeEventsStopAtTheDialog)
{
    TestDialog dialog;
    dialog.Show();

    EXPECT_TRUE(FirmwareStack().OfferRealtimeEvent(
        AFirmwareEvent(PadPress, new PadInfo{3, 100}, 0, nullptr, kNoModifiers)));
    EXPECT_TRUE(FirmwareStack().OfferRealtimeEvent(
        AFirmwareEvent(PadRelease, new PadInfo{3, 0}, 0, nullptr, kNoModifiers)));
    EXPECT_TRUE(FirmwareStack().OfferRealtimeEvent(AFirmwareEvent(PitchBend, new float(0.5f), 0, nullptr, 0)));
    EXPECT_TRUE(FirmwareStack().OfferRealtimeEvent(AFirmwareEvent(Modulation, new float(0.5f), 0, nullptr, 0)));
    EXPECT_TRUE(FirmwareStack().OfferRealtimeEvent(AFirmwareEvent(NoteOn, new float(1.0f), 0, nullptr, 0)));
    EXPECT_TRUE(FirmwareStack().OfferRealtimeEvent(AFirmwareEvent(NoteOff, new float(1.0f), 0, nullptr, 0)));
    EXPECT_TRUE(FirmwareStack().OfferRealtimeEvent(AFirmwareEvent(PitchWheel, new float(1.0f), 0, nullptr, 0)));
    EXPECT_TRUE(
        FirmwareStack().OfferRealtimeEvent(AFirmwareEvent(SeekToTick, new AFloatMessage(96.0f), 0, nullptr, 0)));
    EXPECT_TRUE(FirmwareStack().OfferRealtimeEvent(Event(TempoButton)));
    EXPECT_TRUE(FirmwareStack().OfferRealtimeEvent(Event(Clock)));

    EXPECT_TRUE(mode.RealtimeEvents().empty());
    EXPECT_TRUE(dialog.fSeen.empty());
    dialog.Remove();

    EXPECT_TRUE(FirmwareStack().OfferRealtimeEvent(Event(TempoButton)));
    EXPECT_EQ(mode.RealtimeEvents(), std::vector<FirmwareEventType>{TempoButton});
}

// A queued payload that a dialog swallows is released once, and only by dialogs that never read
// payloads (address sanitizer).
TEST_F(AModalDialogTest, SwallowedPayloadsOfGenericDialogs)
{
    TestDialog plain;
    plain.Show();
    DataInfo* kept = new DataInfo(0.5f, 0.1f);
    // A dialog that may read payloads leaves them alone.
    EXPECT_TRUE(FirmwareStack().OfferEvent(AFirmwareEvent(Data, kept, 0, nullptr, 0)));
    EXPECT_EQ(kept->delta, 0.1f);
    delete kept;
    plain.Remove();

    // The generic dialogs never read payloads: what they swallow they release.
    AConfirmationScreen::Confirm("Save?", "No", "Yes", nullptr, nullptr, nullptr);
    EXPECT_TRUE(FirmwareStack().OfferEvent(AFirmwareEvent(Data, new DataInfo(0.5f, 0.1f), 0, nullptr, 0)));
    EXPECT_TRUE(FirmwareStack().OfferEvent(AFirmwareEvent(Cursor, new float(0.5f), 0, nullptr, 0)));
    EXPECT_TRUE(FirmwareStack().OfferEvent(AFirmwareEvent(ExternalTempo, new AFloatMessage(120.0f), 0, nullptr, 0)));
    EXPECT_TRUE(mode.Events().empty());
    EXPECT_TRUE(Post(Exit));
    EXPECT_EQ(Top(), &modeScreen);
}
