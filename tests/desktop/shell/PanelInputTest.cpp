/*
 * Drives a fresh ATandorView through its pads, panel keys, sliders, dials, key commands and a
 * sample drop, and checks the firmware events the fixture records for each. Each step changes
 * button or key state and then calls Take() to collect what was sent since the last call, so every
 * size check counts only that step's events. HeldKeys() holds the modifier state the view reads,
 * so it must be set before the action it should colour. Pad input gives a realtime event followed
 * by a queued copy, while most panel keys give a single event.
 */
#include "PanelFixture.h"

#include <map>

#include "desktop/shell/AFirmwareLink.h"
#include "base/messages/ABroadcaster.h"
#include "desktop/shell/AHoldButton.h"
#include "desktop/shell/AMixButton.h"
#include "desktop/shell/AMixView.h"
#include "desktop/shell/APad.h"
#include "desktop/shell/ARelativeSlider.h"
#include "desktop/shell/ARollButton.h"
#include "desktop/shell/ATandorView.h"
#include "desktop/shell/ATextButton.h"

#include <cmath>
#include <map>
#include <memory>

using namespace PanelTest;

namespace
{
    // Searches only direct children and returns the first whose component name matches, or
    // nullptr. Nested keys such as the transport buttons need their own parent passed in.
    juce::Component* Named(juce::Component& parent, const juce::String& name)
    {
        for (juce::Component* child : parent.getChildren())
            if (child->getName() == name)
                return child;
        return nullptr;
    }

    // Fixture owning one panel view per test. The view is reset before PanelFixture::TearDown
    // runs, so it is gone before the base fixture's teardown.
    class PanelInput : public PanelFixture
    {
    protected:
        void SetUp() override
        {
            PanelFixture::SetUp();
            fView = std::make_unique<ATandorView>(nullptr);
            // Discards any events sent while the view was built, so each test's size checks count
            // only its own actions.
            Take();
        }
        void TearDown() override
        {
            fView.reset();
            PanelFixture::TearDown();
        }
        std::unique_ptr<ATandorView> fView;
    };

    // Checks every field a pad event carries, passing expected values first.
    void ExpectPad(const Seen& seen, FirmwareEventType type, bool realtime, int pad, int velocity,
                   FirmwareEventModifiers modifiers)
    {
        EXPECT_EQ(type, seen.type);
        EXPECT_EQ(realtime, seen.realtime);
        EXPECT_EQ(pad, seen.pad);
        EXPECT_EQ(velocity, seen.velocity);
        EXPECT_EQ(modifiers, seen.modifiers);
    }
}

TEST_F(PanelInput, AMousePressOnAPadSendsOnePressAndOneRelease)
{
    // Button states are set directly instead of through mouse events. buttonDown is the press, and
    // leaving the down state is the release.
    APad* pad = fView->Pad(3);
    pad->setState(juce::Button::buttonOver);
    EXPECT_TRUE(Take().empty()); // hovering sends nothing
    pad->setState(juce::Button::buttonDown);
    std::vector<Seen> seen = Take();
    ASSERT_EQ(2u, seen.size());
    ExpectPad(seen[0], PadPress, true, 3, 127, 0x8000);  // realtime first, with its own pad bit
    ExpectPad(seen[1], PadPress, false, 3, 127, 0x8000); // then the queued copy
    // Both steps come before Take(), so together they must yield exactly one realtime and queued
    // release pair.
    pad->setState(juce::Button::buttonOver);
    pad->setState(juce::Button::buttonNormal);
    seen = Take();
    ASSERT_EQ(2u, seen.size());
    ExpectPad(seen[0], PadRelease, true, 3, 0, 0);
    ExpectPad(seen[1], PadRelease, false, 3, 0, 0);
}

TEST_F(PanelInput, HeldModifierKeysStandForMuteSoloAndDelete)
{
    struct Case
    {
        bool ctrl, alt, super;
        FirmwareEventModifiers panel;
    };
    // Ctrl maps to mute, Alt to solo and Super to delete. With Super held, Ctrl adds nothing:
    // Ctrl+Super gives only kDeleteButtonPressed, while all three give solo plus delete.
    for (const Case& c : {Case{false, false, false, 0}, Case{true, false, false, kMuteButtonPressed},
                          Case{false, true, false, kSoloButtonPressed},
                          Case{true, true, false, kMuteButtonPressed | kSoloButtonPressed},
                          Case{false, false, true, kDeleteButtonPressed}, Case{true, false, true, kDeleteButtonPressed},
                          Case{true, true, true, kSoloButtonPressed | kDeleteButtonPressed}})
    {
        HeldKeys().ctrl = c.ctrl;
        HeldKeys().alt = c.alt;
        HeldKeys().super = c.super;
        // The mapping is checked on its own first, so a failure here points at PanelModifiers
        // rather than at the pad path.
        EXPECT_EQ(c.panel, HostKeyModifiers::PanelModifiers(HeldKeys()));
        APad* pad = fView->Pad(5);
        pad->setState(juce::Button::buttonDown);
        pad->setState(juce::Button::buttonNormal);
        const std::vector<Seen> seen = Take();
        ASSERT_EQ(4u, seen.size());
        // Realtime press and release first, then their queued copies.
        EXPECT_EQ(c.panel | PadModifier(5), seen[0].modifiers);
        EXPECT_EQ(c.panel, seen[1].modifiers);
        EXPECT_EQ(c.panel | PadModifier(5), seen[2].modifiers);
        EXPECT_EQ(c.panel, seen[3].modifiers);
    }
}

TEST_F(PanelInput, APadKeyPressesAndReleasesWithoutHoldingUpTheGuiThread)
{
    // Invoked as if from a key press. The checks below expect a press of pad 7 carrying Alt's solo
    // bit, with the release following later instead of inside perform.
    juce::ApplicationCommandTarget::InvocationInfo info(0x2007);
    info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromKeyPress;
    HeldKeys().alt = true;
    EXPECT_TRUE(fView->perform(info));
    std::vector<Seen> seen = Take();
    ASSERT_EQ(2u, seen.size()); // the release has not come yet: perform returned at once
    ExpectPad(seen[0], PadPress, true, 7, 127, kSoloButtonPressed);
    // Runs at most 50 rounds of Pump(20) and Drain() for the delayed release, and stops as soon as
    // the recorder holds two events.
    for (int i = 0; i < 50 && fRecorder.fSeen.size() < 2; ++i)
    {
        Pump(20);
        Drain();
    }
    seen = Take();
    ASSERT_EQ(2u, seen.size());
    ExpectPad(seen[0], PadRelease, true, 7, 0, 0);
    ExpectPad(seen[1], PadRelease, false, 7, 0, 0);
}

TEST_F(PanelInput, PanelKeysBecomeTheirEvents)
{
    struct Case
    {
        const char* led;
        bool alt;
        FirmwareEventType type;
        bool realtime;
        FirmwareEventModifiers modifiers;
        const char* bus;
    };
    // Alt adds kEditButtonPressed to the mode keys but not to Mixx. The effect keys carry their
    // bus name in the event text, and Tempo is the only case sent realtime.
    const Case cases[] = {
        {"Song", false, SongMode, false, 0, ""},
        {"Song", true, SongMode, false, kEditButtonPressed, ""},
        {"Pattern", true, PatternMode, false, kEditButtonPressed, ""},
        {"Kit", false, KitMode, false, 0, ""},
        {"Instrument", true, InstrumentMode, false, kEditButtonPressed, ""},
        {"Sample", false, SampleMode, false, 0, ""},
        {"Mixx", true, MixxMode, false, 0, ""},
        {"delay", false, EffectMode, false, 0, "delay"},
        {"reverb", true, EffectMode, false, kEditButtonPressed, "reverb"},
        {"compEq", false, EffectMode, false, 0, "compEq"},
        {"freak", false, EffectMode, false, 0, "freak"},
        {"Tempo", true, TempoButton, true, 0, ""},
    };
    for (const Case& c : cases)
    {
        HeldKeys().alt = c.alt;
        fView->buttonClicked(fView->TextButton(c.led));
        const std::vector<Seen> seen = Take();
        ASSERT_EQ(1u, seen.size()) << c.led;
        EXPECT_EQ(c.type, seen[0].type) << c.led;
        EXPECT_EQ(c.realtime, seen[0].realtime) << c.led;
        EXPECT_EQ(c.modifiers, seen[0].modifiers) << c.led;
        EXPECT_EQ(std::string(c.bus), seen[0].text) << c.led;
    }
    HeldKeys().alt = false;
    // The edit-row keys are found by component name, and only their event type is checked, with
    // Alt released.
    const std::pair<const char*, FirmwareEventType> keys[] = {
        {"edit button", Edit},   {"save button", Save},     {"exit button", Exit},      {"undo button", Undo},
        {"insert/copy button", InsertCopy}, {"delete button", Delete}, {"export button", ExportMode},
        {"volume button", VolumeButton}};
    for (const auto& key : keys)
    {
        auto* button = dynamic_cast<juce::Button*>(Named(*fView, key.first));
        ASSERT_NE(nullptr, button) << key.first;
        fView->buttonClicked(button);
        const std::vector<Seen> seen = Take();
        ASSERT_EQ(1u, seen.size()) << key.first;
        EXPECT_EQ(key.second, seen[0].type) << key.first;
    }
}

TEST_F(PanelInput, RollHoldAndDeleteFollowTheKeyState)
{
    struct Case
    {
        juce::Button* button;
        juce::Button::ButtonState state;
        int expected; // -1: nothing
    };
    // Roll ends on buttonOver and hold on buttonNormal, so leaving the down state ends either. The
    // delete key sends DeleteBegin on press and nothing on release.
    auto* deleteKey = dynamic_cast<juce::Button*>(Named(*fView, "delete button"));
    const Case cases[] = {
        {fView->RollButton(), juce::Button::buttonDown, RollBegin},
        {fView->RollButton(), juce::Button::buttonOver, RollEnd},
        {fView->HoldButton(), juce::Button::buttonDown, HoldBegin},
        {fView->HoldButton(), juce::Button::buttonNormal, HoldEnd},
        {deleteKey, juce::Button::buttonDown, DeleteBegin},
        {deleteKey, juce::Button::buttonNormal, -1},
    };
    for (const Case& c : cases)
    {
        c.button->setState(c.state);
        const std::vector<Seen> seen = Take();
        if (c.expected < 0)
        {
            EXPECT_TRUE(seen.empty());
            continue;
        }
        ASSERT_EQ(1u, seen.size());
        EXPECT_EQ(c.expected, seen[0].type);
    }
    // The DELETE key held and let go.
    HeldKeys().super = true;
    // The Super key alone, with no mouse, also drives delete. The events follow HeldKeys(), as the
    // empty ModifierKeys argument shows.
    fView->modifierKeysChanged(juce::ModifierKeys());
    HeldKeys().super = false;
    fView->modifierKeysChanged(juce::ModifierKeys());
    const std::vector<Seen> seen = Take();
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(DeleteBegin, seen[0].type);
    EXPECT_EQ(kDeleteButtonPressed, seen[0].modifiers);
    // The second event is the release, which carries no modifiers once Super is up.
    EXPECT_EQ(0u, seen[1].modifiers);
}

TEST_F(PanelInput, SlidersSendPitchModulationAndMasterVolume)
{
    // Synchronous notification makes each slider's event arrive before Take(). Pitch goes out
    // realtime, while modulation is queued.
    fView->PitchSlider()->setValue(0.8, juce::sendNotificationSync);
    fView->ModSlider()->setValue(0.25, juce::sendNotificationSync);
    fView->MasterVolumeSlider()->setValue(50.0, juce::sendNotificationSync);
    std::vector<Seen> seen = Take();
    ASSERT_EQ(3u, seen.size());
    EXPECT_EQ(PitchBend, seen[0].type);
    EXPECT_TRUE(seen[0].realtime);
    EXPECT_FLOAT_EQ(0.8f, seen[0].value);
    EXPECT_EQ(Modulation, seen[1].type);
    EXPECT_FALSE(seen[1].realtime);
    EXPECT_FLOAT_EQ(0.25f, seen[1].value);
    EXPECT_EQ(MasterVolume, seen[2].type);
    // Slider value 50 maps to a gain of -26 dB, the same mapping PanelLayout checks. The gain is
    // also stored where AFirmwareLink::MasterVolume() reads it.
    EXPECT_NEAR(-26.0f, 20.0f * std::log10(seen[2].value), 1e-3);
    EXPECT_FLOAT_EQ(seen[2].value, AFirmwareLink::MasterVolume());

    // Letting go of the pitch wheel springs it back to the middle.
    fView->sliderDragEnded(fView->PitchSlider());
    // The spring-back does not happen inside the drag-end call, so the message loop is pumped
    // before the centred value 0.5 is seen.
    Pump(50);
    seen = Take();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(PitchBend, seen[0].type);
    EXPECT_FLOAT_EQ(0.5f, seen[0].value);
}

TEST_F(PanelInput, TheDataDialSendsPositionOffsetAndItsModifiers)
{
    struct Case
    {
        bool ctrl, alt, shift;
        FirmwareEventModifiers modifiers;
    };
    // value grows by 0.125 per case, so each dial move is a step of 0.125. The event reports it
    // both as position and as delta.
    double value = 0.0;
    // Alt alone marks the cursor dial, Alt+Shift the instrument button and Ctrl+Shift the kit
    // button.
    for (const Case& c : {Case{false, false, false, 0}, Case{false, true, false, kCursorDialPressed},
                          Case{false, true, true, kInstrumentButtonPressed}, Case{true, false, true, kKitButtonPressed}})
    {
        HeldKeys().ctrl = c.ctrl;
        HeldKeys().alt = c.alt;
        HeldKeys().shift = c.shift;
        value += 0.125;
        fView->DataDial()->setValue(value, juce::sendNotificationSync);
        const std::vector<Seen> seen = Take();
        ASSERT_EQ(1u, seen.size());
        EXPECT_EQ(Data, seen[0].type);
        EXPECT_EQ(c.modifiers, seen[0].modifiers);
        EXPECT_NEAR(value, seen[0].value, 1e-3);
        EXPECT_NEAR(0.125, seen[0].delta, 0.01);
    }
}

TEST_F(PanelInput, TheRelativeDialWrapsAtItsSeam)
{
    // A standalone dial, 40 by 40, so its centre is at (20, 20). Its values run from 0 to 1 in
    // steps of 0.001.
    ARelativeSlider dial("dial");
    dial.setRange(0.0, 1.0, 0.001);
    dial.setSliderStyle(juce::Slider::Rotary);
    dial.setSize(40, 40);
    // Increasing across the top: 0.9 to 0.1 is +0.2; decreasing back is -0.2.
    dial.setValue(0.9, juce::dontSendNotification);
    // NoteDragTo records pointer positions. The direction of the latest move sets IsIncreasing,
    // which decides how a jump across the 1-to-0 seam is read.
    dial.NoteDragTo(20, 0);
    dial.NoteDragTo(30, 2); // clockwise over the top
    EXPECT_TRUE(dial.IsIncreasing());
    dial.setValue(0.1, juce::dontSendNotification);
    EXPECT_NEAR(0.2, dial.OffsetFromLastValue(), 0.01);
    dial.NoteDragTo(20, 0); // counter-clockwise
    EXPECT_FALSE(dial.IsIncreasing());
    dial.setValue(0.9, juce::dontSendNotification);
    EXPECT_NEAR(-0.2, dial.OffsetFromLastValue(), 0.01);
    // Setting the same value again gives an offset of zero, so the offset is measured from the
    // last value set, not from the last drag.
    dial.setValue(0.9, juce::dontSendNotification);
    EXPECT_EQ(0.0, dial.OffsetFromLastValue());
    // Left of the centre on the centre row: moving up turns clockwise.
    dial.NoteDragTo(5, 25);
    dial.NoteDragTo(5, 20);
    EXPECT_TRUE(dial.IsIncreasing());
    dial.NoteDragTo(4, 20);
    EXPECT_FALSE(dial.IsIncreasing()); // no vertical movement on the row decreases
}

TEST_F(PanelInput, EveryKeyBindingReachesTheFirmware)
{
    // A real command manager routes key presses through the view's default key mappings.
    juce::ApplicationCommandManager commands;
    commands.registerAllCommandsForTarget(fView.get());
    commands.setFirstCommandTarget(fView.get());
    const int cmd = juce::ModifierKeys::commandModifier;
    const int alt = juce::ModifierKeys::altModifier;
    struct Case
    {
        juce::KeyPress key;
        int type; // -1: nothing
        FirmwareEventModifiers modifiers;
    };
    // Cases with type -1 are handled but send nothing in the fresh view's state. Per their notes,
    // the Ctrl+Alt quick commands need a mode or an edit in progress.
    const Case cases[] = {
        {juce::KeyPress(juce::KeyPress::spaceKey), Play, 0},
        {juce::KeyPress('r', cmd, 0), Record, 0},
        {juce::KeyPress('0'), SeekToBeginning, 0},
        {juce::KeyPress('-'), SeekBackward, 0},
        {juce::KeyPress('+'), SeekForward, 0},
        {juce::KeyPress(juce::KeyPress::escapeKey), CursorButton, 0},
        {juce::KeyPress(juce::KeyPress::returnKey), DataButton, 0},
        {juce::KeyPress('n', cmd, 0), New, 0},
        {juce::KeyPress('s', cmd, 0), Save, 0},
        {juce::KeyPress('e', cmd, 0), Edit, 0},
        {juce::KeyPress('z', cmd, 0), Undo, 0},
        {juce::KeyPress('d', cmd, 0), InsertCopy, 0},
        {juce::KeyPress('1', cmd, 0), SongMode, 0},
        {juce::KeyPress('2', cmd, 0), PatternMode, 0},
        {juce::KeyPress('3', cmd, 0), KitMode, 0},
        {juce::KeyPress('4', cmd, 0), InstrumentMode, 0},
        {juce::KeyPress('5', cmd, 0), SampleMode, 0},
        {juce::KeyPress('b'), -1, 0},                // pitch bend: handled, nothing sent
        {juce::KeyPress('3', cmd | alt, 0), -1, 0},  // kit quick edit: only while a pattern is edited
        {juce::KeyPress('2', cmd | alt, 0), -1, 0},  // pattern quick create: only in kit or instrument mode
        {juce::KeyPress('1', cmd | alt, 0), -1, 0},  // song quick create: only in pattern mode
    };
    for (const Case& c : cases)
    {
        commands.getKeyMappings()->keyPressed(c.key, fView.get());
        const std::vector<Seen> seen = Take();
        if (c.type < 0)
        {
            EXPECT_TRUE(seen.empty()) << c.key.getTextDescription();
            continue;
        }
        ASSERT_EQ(1u, seen.size()) << c.key.getTextDescription();
        EXPECT_EQ(c.type, seen[0].type) << c.key.getTextDescription();
        EXPECT_EQ(c.modifiers, seen[0].modifiers) << c.key.getTextDescription();
    }
    // The commands and their menu texts.
    juce::Array<juce::CommandID> ids;
    fView->getAllCommands(ids);
    // The size and the first, second and last IDs pin the list's order: 64 IDs starting at 0x2000
    // and ending at 0x2215.
    ASSERT_EQ(64, ids.size());
    EXPECT_EQ(0x2000, ids[0]);
    EXPECT_EQ(0x2020, ids[1]);
    EXPECT_EQ(0x2215, ids[63]);
    juce::ApplicationCommandInfo info(0x2208);
    fView->getCommandInfo(0x2208, info);
    EXPECT_EQ(juce::String("Edit"), info.shortName);
    // An ID outside the view's list makes perform return false.
    juce::ApplicationCommandTarget::InvocationInfo unknown(0x3302);
    EXPECT_FALSE(fView->perform(unknown));
}

TEST_F(PanelInput, NoKeyIsBoundToTwoCommands)
{
    // A key shared by two commands reaches only one of them (Ctrl+D was Duplicate's and Mixx's).
    juce::Array<juce::CommandID> ids;
    fView->getAllCommands(ids);
    // Maps each key's text description to the first command that claimed it.
    std::map<juce::String, juce::CommandID> owners;
    for (const juce::CommandID id : ids)
    {
        juce::ApplicationCommandInfo info(id);
        fView->getCommandInfo(id, info);
        for (const juce::KeyPress& key : info.defaultKeypresses)
        {
            // emplace leaves the map unchanged and returns false when the description is already
            // present. The failure message then names both command IDs in hex.
            const auto placed = owners.emplace(key.getTextDescription(), id);
            EXPECT_TRUE(placed.second) << key.getTextDescription() << " is bound to " << juce::String::toHexString(id)
                                       << " and " << juce::String::toHexString(placed.first->second);
        }
    }
    // std::map::count is 0 or 1, so this checks that Ctrl+D is still bound to some command.
    EXPECT_EQ(owners.count(juce::KeyPress('d', juce::ModifierKeys::commandModifier, 0).getTextDescription()), 1u);
}

TEST_F(PanelInput, EditShortcutsCarryTheirModeAndBus)
{
    struct Case
    {
        int id;
        FirmwareEventType type;
        FirmwareEventModifiers modifiers;
        const char* bus;
    };
    // Pad 2 stays held through the whole loop, so commands that honour held pads add
    // PadModifier(2). Take() first drops the press events.
    fView->Pad(2)->setState(juce::Button::buttonDown); // a pad held with the mouse
    Take();
    const FirmwareEventModifiers held = PadModifier(2);
    // The delay, reverb and kit edit commands add the held pad's bit, while compEq and freak do
    // not. Function commands send their offset from 0x3100 as data, so 0x3103 gives 3.
    for (const Case& c : {Case{0x2212, EffectMode, kEditButtonPressed | held, "delay"},
                          Case{0x2213, EffectMode, kEditButtonPressed | held, "reverb"},
                          Case{0x2214, EffectMode, kEditButtonPressed, "compEq"},
                          Case{0x2215, EffectMode, kEditButtonPressed, "freak"},
                          Case{0x220F, KitMode, kEditButtonPressed | held, ""},
                          Case{0x3100, FunctionButton, 0, ""}, Case{0x3103, FunctionButton, 0, ""},
                          Case{0x3200, BankUp, 0, ""}, Case{0x3301, Solo, 0, ""}})
    {
        juce::ApplicationCommandTarget::InvocationInfo info(c.id);
        EXPECT_TRUE(fView->perform(info));
        const std::vector<Seen> seen = Take();
        ASSERT_EQ(1u, seen.size()) << c.id;
        EXPECT_EQ(c.type, seen[0].type) << c.id;
        EXPECT_EQ(c.modifiers, seen[0].modifiers) << c.id;
        EXPECT_EQ(std::string(c.bus), seen[0].text) << c.id;
        if (c.type == FunctionButton)
        {
            EXPECT_EQ(c.id - 0x3100, seen[0].data);
        }
    }
    // Releases pad 2 before the view is destroyed in TearDown.
    fView->Pad(2)->setState(juce::Button::buttonNormal);
}

TEST_F(PanelInput, TrackKeysAndTheTransportAndMuteSoloKeys)
{
    // Track keys live inside the mix view, so they are reached through its own Key accessor and
    // buttonClicked.
    auto* mix = dynamic_cast<AMixView*>(Named(*fView, "Mix View"));
    ASSERT_NE(nullptr, mix);
    struct Case
    {
        int track;
        bool ctrl, alt, super;
        int type;
        FirmwareEventModifiers modifiers;
    };
    // Track keys take the same Ctrl and Alt modifiers as pads. A click with Super held sends
    // nothing, because delete on a track goes through the press and release path below.
    for (const Case& c : {Case{3, false, false, false, Track, 0}, Case{5, true, false, false, Track, kMuteButtonPressed},
                          Case{5, false, true, false, Track, kSoloButtonPressed},
                          Case{9, true, true, false, Track, kMuteButtonPressed | kSoloButtonPressed},
                          Case{10, false, false, false, Track, 0}, Case{2, false, false, true, -1, 0}})
    {
        HeldKeys().ctrl = c.ctrl;
        HeldKeys().alt = c.alt;
        HeldKeys().super = c.super;
        mix->buttonClicked(mix->Key(c.track));
        const std::vector<Seen> seen = Take();
        if (c.type < 0)
        {
            EXPECT_TRUE(seen.empty());
            continue;
        }
        ASSERT_EQ(1u, seen.size());
        EXPECT_EQ(c.type, seen[0].type);
        EXPECT_EQ(c.track, seen[0].data);
        EXPECT_EQ(c.modifiers, seen[0].modifiers);
    }
    // DELETE held on a track key: a press and, when it lets go, a release.
    HeldKeys() = HostKeyModifiers::State();
    HeldKeys().super = true;
    mix->Key(2)->setState(juce::Button::buttonDown);
    mix->Key(2)->setState(juce::Button::buttonNormal);
    std::vector<Seen> seen = Take();
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(TrackPress, seen[0].type);
    EXPECT_EQ(TrackRelease, seen[1].type);
    // Only the release is checked for the delete bit and the track number; the press is checked
    // for its type only.
    EXPECT_EQ(kDeleteButtonPressed, seen[1].modifiers);
    EXPECT_EQ(2, seen[1].data);
    HeldKeys().super = false;

    // The transport and mute/solo keys invoke their commands directly.
    juce::Component* transport = Named(*fView, "transport view");
    juce::Component* muteSolo = Named(*fView, "mute solo view");
    const std::tuple<juce::Component*, const char*, FirmwareEventType> keys[] = {
        {transport, "stop button", Stop},        {transport, "skip back", SeekToBeginning},
        {transport, "search back", SeekBackward}, {transport, "search forward", SeekForward},
        {transport, "play button", Play},        {transport, "record button", Record},
        {muteSolo, "mute button", Mute},         {muteSolo, "solo button", Solo}};
    for (const auto& key : keys)
    {
        auto* button = dynamic_cast<juce::Button*>(Named(*std::get<0>(key), std::get<1>(key)));
        ASSERT_NE(nullptr, button) << std::get<1>(key);
        // The transport and mute/solo views are themselves button listeners. Calling their
        // buttonClicked directly skips the click handling and tests only the mapping to commands.
        dynamic_cast<juce::Button::Listener*>(std::get<0>(key))->buttonClicked(button);
        seen = Take();
        ASSERT_EQ(1u, seen.size()) << std::get<1>(key);
        EXPECT_EQ(std::get<2>(key), seen[0].type) << std::get<1>(key);
    }
}

TEST_F(PanelInput, ASampleDroppedOnAPadReachesTheFirmware)
{
    // Pad 4 gets a sample path under the test home, converted to the hardware form. The drop
    // arrives as a broadcast message, not as a drag onto the pad.
    APadSampleChange change(4, AFirmwareLink::ConvertPathToAHardwareFile(fHome / "Documents/Tandor/samples/kick.wav"));
    ABroadcaster::BroadcastMessage(kMsgPadSampleDropped, AEnvelope(new APadSampleChange(change)));
    const std::vector<Seen> seen = Take();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(ChangePadSample, seen[0].type);
    // The pad accepts drag sources described as "samples" and refuses "patterns".
    EXPECT_TRUE(fView->Pad(4)->isInterestedInDragSource(
        juce::DragAndDropTarget::SourceDetails("samples", nullptr, {})));
    EXPECT_FALSE(fView->Pad(4)->isInterestedInDragSource(
        juce::DragAndDropTarget::SourceDetails("patterns", nullptr, {})));
}
