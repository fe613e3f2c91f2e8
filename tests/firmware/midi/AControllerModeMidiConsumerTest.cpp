// Controller mode: NRPN and controller messages from a control surface, byte for byte, into
// the events the panel makes. Driven through MIDI input, as the surface's messages arrive.

#include "MidiTestSupport.h"

#include "firmware/core/firmware/AFirmware.h"
#include "firmware/midi/AControllerModeMidiConsumer.h"
#include "firmware/midi/AMidiInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using MidiTest::Queued;
using MidiTest::Realtime;
using MidiTest::Recorded;

// Wires the consumer into an AMidiInput opened on an in-memory device named "Surface", so each
// test feeds raw bytes and reads back the recorded events.
class ControllerModeTest : public MidiTest::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        fSurface = fMidi.AddDevice("Surface", true, false);
        fInput = std::make_unique<AMidiInput>();
        // Installed here and uninstalled in TearDown before the input is destroyed, so no
        // installed pointer outlives it.
        AMidiInput::Install(fInput.get());
        fInput->AddConsumer(&fConsumer);
        // Standard output is captured only to swallow what Open prints.
        testing::internal::CaptureStdout();
        fInput->Open("Surface");
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override
    {
        // TearDown undoes SetUp in reverse: consumer off, input uninstalled, input freed, then the
        // fixture.
        fInput->RemoveConsumer(&fConsumer);
        AMidiInput::Install(nullptr);
        fInput.reset();
        Fixture::TearDown();
    }
    // Sends control changes {controller, value} on channel `channel` and polls once.
    std::vector<Recorded> Send(const std::vector<std::pair<int, int>>& changes, int channel = 0)
    {
        // 0xB0 ORed with the channel makes a control change status, so channel 5 sends 0xB5;
        // controller 98 selects an NRPN and 38 carries its value.
        for (const auto& change : changes)
            fMidi.Feed(fSurface, InMemoryMidiSystem::Message(0xB0 | channel, change.first, change.second));
        // Each call advances the timer by one step, giving every poll a new time.
        fTimer.NotifyClients(++fNow);
        return fEvents->Take();
    }
    // Selects the NRPN, then presses (127) or releases (0) its button.
    std::vector<Recorded> Button(int nrpn, int value) { return Send({{98, nrpn}, {38, value}}); }

    AControllerModeMidiConsumer fConsumer;
    std::unique_ptr<AMidiInput> fInput;
    int fSurface = 0;
    int fNow = 0;
};

// NRPNs 1, 5 and 13 are pads 0, 4 and 12 with the value as velocity, 0 releasing; NRPNs 31 and 40
// are tracks 1 and 10 whatever the value; 61 and 62 are function keys 5 and 6. Some keys act on
// press only (65, 66), Play on either value, and some map the value to a begin/end pair or a
// direction; unlisted NRPNs give nothing.
TEST_F(ControllerModeTest, ButtonsBecomePanelEvents)
{
    const struct
    {
        int nrpn;
        int value;
        std::vector<Recorded> events;
    } cases[] = {
        {21, 127, {Queued(::Play)}},
        {21, 0, {Queued(::Play)}},
        {20, 1, {Queued(::Stop)}},
        {19, 1, {Queued(Record)}},
        {14, 1, {Queued(BankUp)}},
        {15, 1, {Queued(BankDown)}},
        {16, 1, {Queued(SeekToBeginning)}},
        {17, 1, {Queued(SeekBackward)}},
        {18, 1, {Queued(SeekForward)}},
        {22, 1, {Queued(SongMode)}},
        {23, 1, {Queued(PatternMode)}},
        {24, 1, {Queued(KitMode)}},
        {25, 1, {Queued(InstrumentMode)}},
        {43, 1, {Queued(MixxMode)}},
        {47, 1, {Queued(SampleMode)}},
        {53, 1, {Queued(Save)}},
        {54, 1, {Queued(Exit)}},
        {55, 1, {Queued(Undo)}},
        {56, 1, {Queued(InsertCopy)}},
        {58, 1, {Queued(ExportMode)}},
        {5, 100, {Realtime(PadPress, "pad=4 v=100"), Queued(PadPress, "pad=4 v=100")}},
        {5, 0, {Realtime(PadRelease, "pad=4 v=0"), Queued(PadRelease, "pad=4 v=0")}},
        {1, 1, {Realtime(PadPress, "pad=0 v=1"), Queued(PadPress, "pad=0 v=1")}},
        {13, 127, {Realtime(PadPress, "pad=12 v=127"), Queued(PadPress, "pad=12 v=127")}},
        {31, 127, {Queued(Track, "1")}},
        {40, 0, {Queued(Track, "10")}},
        {26, 1, {Queued(EffectMode, "freak")}},
        {27, 1, {Queued(EffectMode, "delay")}},
        {28, 1, {Queued(EffectMode, "reverb")}},
        {29, 1, {Queued(EffectMode, "compEq")}},
        {44, 1, {Realtime(TempoButton)}},
        {45, 1, {Queued(RollBegin)}},
        {45, 0, {Queued(RollEnd)}},
        {46, 1, {Queued(HoldBegin)}},
        {46, 0, {Queued(HoldEnd)}},
        {48, 1, {Queued(CursorStep, "1", kCursorDialRotation)}},
        {48, 0, {Queued(CursorStep, "-1", kCursorDialRotation)}},
        {49, 1, {Queued(Data, "0/0.05")}},
        {49, 0, {Queued(Data, "0/-0.05")}},
        {61, 1, {Queued(FunctionButton, "5")}},
        {62, 1, {Queued(FunctionButton, "6")}},
        {65, 1, {Queued(CursorButton)}},
        {65, 0, {}},
        {66, 1, {Queued(DataButton)}},
        {66, 0, {}},
        {69, 1, {Queued(CursorStep, "1")}},
        {69, 0, {Queued(CursorStep, "-1")}},
        {70, 1, {Queued(DataStep, "0/1")}},
        {70, 0, {Queued(DataStep, "0/-1")}},
        {71, 1, {Queued(HoldOn)}},
        {71, 0, {Queued(HoldOff)}},
        {0, 1, {}},
        {30, 1, {}},
        {59, 1, {}},
        {60, 1, {}},
        {63, 1, {}},
        {64, 1, {}},
        {72, 1, {}},
        {127, 1, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Button(c.nrpn, c.value), c.events) << "NRPN " << c.nrpn << " value " << c.value;
}

TEST_F(ControllerModeTest, HeldModifiersTravelWithTheEvents)
{
    // Mute held on the surface: pads carry it until it is let go.
    EXPECT_TRUE(Button(50, 127).empty());
    // NRPN 50 at 127 gave no event of its own, but it holds the mute modifier, which this pad
    // carries on both paths.
    EXPECT_EQ(Button(3, 90), (std::vector<Recorded>{Realtime(PadPress, "pad=2 v=90", kMuteButtonPressed),
                                                    Queued(PadPress, "pad=2 v=90", kMuteButtonPressed)}));
    // Releasing NRPN 41 sends Mute and lets the mute modifier go, as the pad release after it
    // carries none.
    EXPECT_EQ(Button(41, 0), (std::vector<Recorded>{Queued(Mute)}));
    EXPECT_EQ(Button(3, 0), (std::vector<Recorded>{Realtime(PadRelease, "pad=2 v=0"), Queued(PadRelease, "pad=2 v=0")}));

    // Solo and edit, with tracks and buses.
    Button(51, 1);
    // Solo (51) and edit (68) are now held together, and both bits ride on track 3.
    Button(68, 1);
    EXPECT_EQ(Button(33, 1), (std::vector<Recorded>{Queued(Track, "3", kSoloButtonPressed | kEditButtonPressed)}));
    EXPECT_EQ(Button(42, 0), (std::vector<Recorded>{Queued(Solo)}));
    EXPECT_EQ(Button(52, 0), (std::vector<Recorded>{Queued(Edit)}));
    // Once 42 and 52 are released, the effect key carries no modifier.
    EXPECT_EQ(Button(27, 1), (std::vector<Recorded>{Queued(EffectMode, "delay")}));

    // The cursor dial's button held turns cursor steps into its own.
    Button(65, 1);
    // With 65 held, the cursor dial's step carries kCursorDialPressed as well as its rotation bit.
    EXPECT_EQ(Button(48, 1),
              (std::vector<Recorded>{Queued(CursorStep, "1", kCursorDialPressed | kCursorDialRotation)}));
    Button(65, 0);

    // NRPN 67 clears held bits at once: 0x10 low, 0x01 << 7 high gives 0x90.
    Button(50, 1);
    Button(68, 1);
    EXPECT_EQ(fConsumer.HeldModifiers(), static_cast<uint32_t>(kMuteButtonPressed | kEditButtonPressed));
    // Controller 6 carries the high part of the mask; the mute bit lies in 0x90 and the edit bit
    // does not, so only edit remains held.
    EXPECT_TRUE(Send({{98, 67}, {38, 0x10}, {6, 0x01}}).empty());
    EXPECT_EQ(fConsumer.HeldModifiers(), static_cast<uint32_t>(kEditButtonPressed));
}

TEST_F(ControllerModeTest, DataSpeedDeleteAndModulation)
{
    // With NRPN 49 selected, controller 6 sets a speed that the data event carries doubled: 40
    // gives 80.
    EXPECT_EQ(Send({{98, 49}, {6, 40}, {38, 1}}), (std::vector<Recorded>{Queued(Data, "0/0.05", 0, 80)}));
    // Any other NRPN ignores controller 6.
    EXPECT_TRUE(Send({{98, 21}, {6, 40}}).empty());

    // Pressing NRPN 57 begins a delete with the delete modifier held.
    EXPECT_EQ(Button(57, 127), (std::vector<Recorded>{Queued(DeleteBegin, "", kDeleteButtonPressed)}));
    EXPECT_EQ(Send({{38, 127}}), (std::vector<Recorded>{Queued(Delete)}));
    // While 57 stays selected, each further entry gives Delete; the one at 0 also ends the delete,
    // so a later entry begins a new one.
    Send({{38, 127}});
    EXPECT_EQ(Send({{38, 0}}), (std::vector<Recorded>{Queued(Delete)}));

    // Modulation on any channel goes the realtime path only; other messages change nothing.
    EXPECT_EQ(Send({{1, 127}}, 5), (std::vector<Recorded>{Realtime(Modulation, "1")}));
    // A note-on and a pitch bend are not control changes, so they leave NRPN 57 selected.
    fMidi.Feed(fSurface, InMemoryMidiSystem::Message(0x90, 98, 21));
    fMidi.Feed(fSurface, InMemoryMidiSystem::Message(0xE0, 0, 64));
    fTimer.NotifyClients(++fNow);
    fEvents->Take();
    EXPECT_EQ(Send({{38, 1}}), (std::vector<Recorded>{Queued(DeleteBegin, "", kDeleteButtonPressed)})); // NRPN 57 still selected

    // Of all 128 controllers the consumer claims exactly 1, 6, 38 and 98.
    for (int controller = 0; controller < 128; ++controller)
        EXPECT_EQ(AControllerModeMidiConsumer::HandlesControlEventData(controller),
                  controller == 1 || controller == 6 || controller == 38 || controller == 98)
            << controller;
}
}
