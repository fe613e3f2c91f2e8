/*
 * Tests the plug-in settings view, built on the shared settings fixture and its helpers. The tests
 * check the layout against a table of expected controls and make sure the standalone-only controls
 * are absent. They check that the view shows values already stored in Settings() and writes
 * changes back synchronously. They also check the lifetime of the about box, which the view
 * creates once, shows again after it is hidden, and destroys with itself.
 */
#include "SettingsFixture.h"

#include "desktop/settings/APlugInSystemSettingsView.h"
#include "desktop/shell/app/AAboutBox.h"

using namespace SettingsTest;

namespace
{
    // Each entry gives a child's component name, bounds, text and tooltip, in the order the test
    // name lists; bounds are in view coordinates inside the 320×440 view.
    const Control kControls[] = {
        {"slave to host tempo", {32, 25, 240, 24}, "Slave To Host Tempo",
         "When Slave To Host Tempo is checked, the plug-in host will control the tempo of any playing pattern or "
         "song. "},
        {"transpose notes toggle", {32, 55, 240, 24}, "Transpose Midi Notes",
         "Enable to allow translating of incoming MIDI notes."},
        {"root note label", {56, 79, 152, 16}, "Midi Root Note", "Determines which MIDI note triggers pad 0 of bank 0"},
        {"root note", {216, 79, 88, 16}, nullptr, "Determines which MIDI note triggers pad 0 of bank 0"},
        {"input channel label", {32, 102, 176, 16}, "Midi Input Channel", nullptr},
        {"input channel", {216, 102, 88, 16}, nullptr, "input channel"},
        {"pitch bend label", {32, 140, 176, 16}, "Pitch Bend Range", nullptr},
        {"pitch bend range slider", {216, 140, 88, 16}, nullptr, "Pitch Bend Range"},
        {"pitch bend mode label", {32, 164, 176, 16}, "Pitch Bend Mode", nullptr},
        {"pitch bend mode selector", {216, 164, 88, 16}, nullptr, "Pitch Bend Mode"},
        {"Ppq Label", {32, 201, 176, 24}, "PPQ for new patterns", nullptr},
        {"ppq selector", {216, 204, 88, 16}, nullptr, "PPQ"},
        {"user data path", {32, 236, 176, 24}, "User Data Path", nullptr},
        {"Data Folder Chooser", {32, 260, 264, 20}, nullptr, nullptr},
        {"beat indicator label", {32, 308, 176, 16}, "Beat Indicator Button", nullptr},
        {"beat indicator selector", {216, 308, 88, 16}, nullptr, "Beat Indicator"},
        {"about button", {32, 342, 150, 24}, "About Tandor", nullptr},
    };

    // An empty subclass, so these tests run under their own suite name with the shared fixture's
    // setup.
    class PlugInSettingsView : public Fixture
    {
    };
}

TEST_F(PlugInSettingsView, EveryControlHasItsNameBoundsTextAndTooltip)
{
    APlugInSystemSettingsView view;
    ExpectControls(view, "Plug-In System Settings View", {0, 0, 320, 440}, kControls);
    // Controls of the standalone settings must not exist in the plug-in view; the names are
    // matched exactly as written.
    for (const char* absent : {"midi input device", "audio input selector", "muti-timbral", "send midi clock toggle"})
        EXPECT_EQ(nullptr, Child(view, absent)) << absent;
}

TEST_F(PlugInSettingsView, EveryLabelAndValueFits)
{
    APlugInSystemSettingsView view;
    // The table holds 17 controls, so 15 texts are measured.
    EXPECT_EQ(15, ExpectEveryTextFits(view)); // everything but the folder chooser and the about button
}

TEST_F(PlugInSettingsView, ShowsAndWritesItsSettings)
{
    // Settings are stored before the view is built, so the checks below show that construction
    // reads them.
    Settings().SetMidiInputChannel(16);
    Settings().SetDefaultPpq(24);
    Settings().SetSlaveToExternalTempo(1);
    Settings().SetMidiRootNote(36);
    APlugInSystemSettingsView view;
    EXPECT_EQ(juce::String("16"), Must<juce::ComboBox>(view, "input channel").getText());
    EXPECT_EQ(juce::String("24"), Must<juce::ComboBox>(view, "ppq selector").getText());
    EXPECT_EQ(juce::String("36"), Must<juce::ComboBox>(view, "root note").getText());
    EXPECT_TRUE(Must<juce::ComboBox>(view, "root note").isEnabled());
    auto& tempo = Must<juce::Button>(view, "slave to host tempo");
    EXPECT_TRUE(tempo.getToggleState());
    Pump();

    // sendNotificationSync runs the view's listener before the next line, so Settings() can be
    // checked at once.
    tempo.setToggleState(false, juce::sendNotificationSync);
    EXPECT_FALSE(Settings().ShouldSlaveToExternalTempo());
    Choose(Must<juce::ComboBox>(view, "input channel"), "Omni");
    // Choosing "Omni" stores channel 0.
    EXPECT_EQ(0u, Settings().MidiInputChannel());
    Choose(Must<juce::ComboBox>(view, "ppq selector"), "120");
    EXPECT_EQ(120u, Settings().DefaultPpq());
    Choose(Must<juce::ComboBox>(view, "beat indicator selector"), "Off");
    // Choosing "Off" stores beat indicator value 2.
    EXPECT_EQ(2u, Settings().BeatIndicator());
    Must<juce::ComboBox>(view, "root note").setText("200", juce::sendNotificationSync);
    // Typing 200 into the root-note box stores 72, not 200.
    EXPECT_EQ(72u, Settings().MidiRootNote());
    Must<juce::Button>(view, "transpose notes toggle").setToggleState(false, juce::sendNotificationSync);
    EXPECT_FALSE(Settings().MidiInputShouldTranspose());
    // Turning transposition off disables both the root-note box and its label.
    EXPECT_FALSE(Must<juce::ComboBox>(view, "root note").isEnabled());
    EXPECT_FALSE(Must<juce::Label>(view, "root note label").isEnabled());
}

TEST_F(PlugInSettingsView, TheAboutButtonShowsOneAboutBox)
{
    auto view = std::make_unique<APlugInSystemSettingsView>();
    auto& about = Must<juce::Button>(*view, "about button");
    EXPECT_EQ(nullptr, view->AboutBox());
    about.triggerClick();
    Pump();
    AAboutBox* box = view->AboutBox();
    ASSERT_NE(nullptr, box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->isOnDesktop());
    EXPECT_TRUE(box->isAlwaysOnTop());

    // Hiding the box leaves it alive, and the next click must show the same object again and not
    // create a second one.
    box->setVisible(false); // as a click on the box does
    about.triggerClick();
    Pump();
    EXPECT_EQ(box, view->AboutBox());
    EXPECT_TRUE(box->isVisible());

    // The SafePointer clears itself when its component is deleted, so a null result after
    // view.reset() shows that the view's destruction deletes the about box.
    juce::Component::SafePointer<juce::Component> watch(box);
    view.reset();
    EXPECT_EQ(nullptr, watch.getComponent());
}
