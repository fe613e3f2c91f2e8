/*
 * Builds the system settings view against the fixture's temporary settings and checks it as a user
 * sees it: its layout, what each control writes, what it shows when opened, and how it reacts to
 * MIDI setup broadcasts and to audio devices that fail. Each test creates its own view on the test
 * thread, which also runs the message loop. Pump drives that loop so posted work, such as
 * write-backs and list refills, can run. Controls are looked up by component name through Must, so
 * renaming a control in the view breaks these lookups. Several tests pump after opening and then
 * check that opening the view alone changed no setting.
 */
#include "SettingsFixture.h"

#include "desktop/settings/ASystemSettingsView.h"
#include "engine/core/facade/CoreLevels.h"
#include "base/messages/ABroadcaster.h"

#include <algorithm>
#include <thread>

using namespace SettingsTest;

namespace
{
    // Expected layout of all 28 direct children of the 320 by 520 view. ExpectControls also checks
    // the child count, so adding or removing a control means adding or removing its row here. A
    // text is compared with a label's or button's text, and a tooltip only where one is given.
    // Names, including "muti-timbral", must match the view's component names exactly.
    const Control kControls[] = {
        {"Data Folder Chooser", {31, 427, 273, 20}, nullptr, nullptr},
        {"midi input device", {160, 108, 144, 16}, nullptr, "midi input device"},
        {"midi output device", {160, 262, 144, 16}, nullptr, "midi output device"},
        {"input channel", {216, 238, 88, 16}, nullptr, "input channel"},
        {"input device label", {31, 108, 126, 16}, "Midi Input Port", nullptr},
        {"output device label", {31, 262, 126, 16}, "Midi Output Port", nullptr},
        {"input channel label", {31, 238, 176, 16}, "Midi Input Channel", nullptr},
        {"pitch bend label", {31, 307, 176, 16}, "Pitch Bend Range", nullptr},
        {"audio input selector", {160, 20, 144, 16}, nullptr, "Audio Input"},
        {"audio input label", {32, 20, 125, 16}, "Audio Input", nullptr},
        {"audio output selector", {160, 44, 144, 16}, nullptr, "Audio Output"},
        {"audio output label", {32, 44, 125, 16}, "Audio Output", nullptr},
        {"buffer size selector", {160, 68, 144, 16}, nullptr, "Buffer Size"},
        {"buffer size label", {31, 68, 126, 16}, "Latency", nullptr},
        {"pitch bend range slider", {216, 307, 88, 16}, nullptr, "Pitch Bend Range"},
        {"pitch bend mode label", {31, 331, 176, 16}, "Pitch Bend Mode", nullptr},
        {"pitch bend mode selector", {216, 331, 88, 16}, nullptr, "Pitch Bend Mode"},
        {"Ppq Label", {31, 368, 176, 24}, "PPQ for new patterns", nullptr},
        {"ppq selector", {216, 371, 88, 16}, nullptr, "PPQ"},
        {"user data path", {31, 403, 176, 24}, "User Data Path", nullptr},
        {"beat indicator label", {31, 475, 176, 16}, "Beat Indicator Button", nullptr},
        {"beat indicator selector", {216, 475, 88, 16}, nullptr, "Beat Indicator"},
        {"root note", {216, 210, 88, 16}, nullptr, "Determines which MIDI note triggers pad 0 of bank 0"},
        {"root note label", {55, 210, 152, 16}, "Midi Root Note", "Determines which MIDI note triggers pad 0 of bank 0"},
        {"transpose notes toggle", {29, 187, 240, 24}, "Transpose Midi Notes", nullptr},
        {"muti-timbral", {29, 167, 240, 24}, "Receive Multi-Timbral", nullptr},
        {"slave to midi clock toggle", {29, 147, 240, 24}, "Slave To Midi Clock", nullptr},
        {"send midi clock toggle", {29, 128, 240, 24}, "Send Midi Clock", nullptr},
    };

    // Adds nothing to the settings fixture beyond giving these tests their suite name.
    class SystemSettingsView : public Fixture
    {
    };
}

TEST_F(SystemSettingsView, EveryControlHasItsNameBoundsTextAndTooltip)
{
    ASystemSettingsView view;
    ExpectControls(view, "System Settings View", {0, 0, 320, 520}, kControls);
    // The bounds hold whatever size the view is given.
    view.setSize(600, 700);
    EXPECT_EQ(juce::Rectangle<int>(160, 108, 144, 16), Must(view, "midi input device").getBounds());
    // Only the root note box takes typed text; the root note test below relies on this when it
    // calls setText with free-form strings.
    EXPECT_TRUE(Must<juce::ComboBox>(view, "root note").isTextEditable());
    EXPECT_FALSE(Must<juce::ComboBox>(view, "ppq selector").isTextEditable());
    EXPECT_FALSE(Must<juce::Label>(view, "Ppq Label").isEditable());
}

TEST_F(SystemSettingsView, ChoicesWriteTheirSettings)
{
    // One row per pick: the combo box, the item text to choose, a reader for the setting it should
    // change, and the value expected after the pick.
    struct Case
    {
        const char* box;
        const char* item;
        std::function<unsigned long(const ASystemSettings&)> read;
        unsigned long expected;
    };
    // Each box is picked twice with different values, so a pick that wrote nothing fails at least
    // one row. The buffer rows give the label-to-size mapping: "14.51 ms" stores 128 and "3.63 ms"
    // stores 32. "Omni" stores channel 0.
    const Case cases[] = {
        {"buffer size selector", "14.51 ms", [](const ASystemSettings& s) { return s.BufferSize(); }, 128},
        {"buffer size selector", "3.63 ms", [](const ASystemSettings& s) { return s.BufferSize(); }, 32},
        {"input channel", "16", [](const ASystemSettings& s) { return s.MidiInputChannel(); }, 16},
        {"input channel", "Omni", [](const ASystemSettings& s) { return s.MidiInputChannel(); }, 0},
        {"pitch bend mode selector", "Global", [](const ASystemSettings& s) { return s.PitchBendMode(); }, 1},
        {"pitch bend mode selector", "Track", [](const ASystemSettings& s) { return s.PitchBendMode(); }, 0},
        {"ppq selector", "240", [](const ASystemSettings& s) { return s.DefaultPpq(); }, 240},
        {"ppq selector", "960", [](const ASystemSettings& s) { return s.DefaultPpq(); }, 960},
        {"beat indicator selector", "Tempo", [](const ASystemSettings& s) { return s.BeatIndicator(); }, 1},
        {"beat indicator selector", "Play", [](const ASystemSettings& s) { return s.BeatIndicator(); }, 0},
    };
    ASystemSettingsView view;
    // Runs whatever the view posted while opening before any pick is made.
    Pump();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.box) + " " + c.item);
        // Choose selects with a synchronous notification, so the setting is written before the
        // next line reads it.
        Choose(Must<juce::ComboBox>(view, c.box), c.item);
        EXPECT_EQ(c.expected, c.read(Settings()));
    }
    auto& slider = Must<juce::Slider>(view, "pitch bend range slider");
    // With an interval of 1.0 the slider snaps 7.4 to 7, and that whole number is what reaches the
    // settings; the range tops out at 24.
    slider.setValue(7.4, juce::sendNotificationSync);
    EXPECT_EQ(7u, Settings().PitchBendRange());
    EXPECT_EQ(24.0, slider.getMaximum());
    EXPECT_EQ(1.0, slider.getInterval());
}

TEST_F(SystemSettingsView, ShowsTheSettingsAsTheyAre)
{
    // Every shown value is set before the view exists, so each control must already show its value
    // when the constructor returns, with no pump in between.
    Settings().SetBufferSize(512);
    Settings().SetMidiInputChannel(3);
    Settings().SetPitchBendMode(1);
    Settings().SetPitchBendRange(5);
    Settings().SetDefaultPpq(480);
    Settings().SetBeatIndicator(1);
    Settings().SetMultiTimbral(true);
    Settings().SetClockOut(ASystemSettings::kClockOutMtc); // any mode but none shows as on
    ASystemSettingsView view;
    // 512 is four doublings of 32, so it shows as the fifth latency label: 32, 64, 128, 256, 512
    // map to 3.63, 7.26, 14.51, 29.02, 58.05 ms.
    EXPECT_EQ(juce::String("58.05 ms"), Must<juce::ComboBox>(view, "buffer size selector").getText());
    EXPECT_EQ(juce::String("3"), Must<juce::ComboBox>(view, "input channel").getText());
    EXPECT_EQ(juce::String("Global"), Must<juce::ComboBox>(view, "pitch bend mode selector").getText());
    EXPECT_EQ(5.0, Must<juce::Slider>(view, "pitch bend range slider").getValue());
    EXPECT_EQ(juce::String("480"), Must<juce::ComboBox>(view, "ppq selector").getText());
    EXPECT_EQ(juce::String("Tempo"), Must<juce::ComboBox>(view, "beat indicator selector").getText());
    EXPECT_TRUE(Must<juce::Button>(view, "muti-timbral").getToggleState());
    EXPECT_FALSE(Must<juce::Button>(view, "slave to midi clock toggle").getToggleState());
    // Clock out is an enumeration shown as a single on/off toggle: MTC shows as on and stays MTC
    // until the toggle is clicked.
    auto& clock = Must<juce::Button>(view, "send midi clock toggle");
    EXPECT_TRUE(clock.getToggleState());
    EXPECT_EQ(juce::String(Settings().UserDataPath()),
              Must<juce::FilenameComponent>(view, "Data Folder Chooser").getCurrentFile().getFullPathName());
    Pump(); // the write-backs of opening change nothing
    EXPECT_EQ(3u, Settings().MidiInputChannel());
    EXPECT_EQ(1u, Settings().BeatIndicator());
    EXPECT_EQ(5u, Settings().PitchBendRange());
    EXPECT_EQ(ASystemSettings::kClockOutMtc, Settings().MidiClockOut()); // shown, not written

    // Off writes kClockOutNone and on writes kClockOutMidiClock rather than restoring MTC, so the
    // earlier mode is lost once the user touches the toggle.
    clock.setToggleState(false, juce::sendNotificationSync);
    EXPECT_EQ(ASystemSettings::kClockOutNone, Settings().MidiClockOut());
    clock.setToggleState(true, juce::sendNotificationSync);
    EXPECT_EQ(ASystemSettings::kClockOutMidiClock, Settings().MidiClockOut());
    Must<juce::Button>(view, "muti-timbral").setToggleState(false, juce::sendNotificationSync);
    EXPECT_FALSE(Settings().MultiTimbral());
    Must<juce::Button>(view, "slave to midi clock toggle").setToggleState(true, juce::sendNotificationSync);
    EXPECT_TRUE(Settings().ShouldSlaveToExternalTempo());
}

TEST_F(SystemSettingsView, ValuesNoItemHoldsShowNothingSelected)
{
    // Neither 100 nor 300 is among the items these boxes offer, so neither box can select an item
    // for them.
    Settings().SetDefaultPpq(100);
    Settings().SetBufferSize(300);
    ASystemSettingsView view;
    for (const char* name : {"ppq selector", "buffer size selector", "audio input selector"})
    {
        SCOPED_TRACE(name);
        auto& box = Must<juce::ComboBox>(view, name);
        // Index -1 with empty text is the combo box's nothing-selected state; the audio input box
        // is expected to show nothing here as well.
        EXPECT_EQ(-1, box.getSelectedItemIndex());
        EXPECT_EQ(juce::String(""), box.getText());
    }
    // After the pump the unlisted PPQ of 100 must still be stored, so opening does not snap it to
    // one of the listed values.
    Pump();
    EXPECT_EQ(100u, Settings().DefaultPpq());
    EXPECT_EQ(juce::StringArray({"24", "48", "96", "120", "240", "480", "960"}),
              Items(Must<juce::ComboBox>(view, "ppq selector")));
}

TEST_F(SystemSettingsView, RootNoteFollowsTheTransposeToggle)
{
    ASystemSettingsView view;
    auto& toggle = Must<juce::Button>(view, "transpose notes toggle");
    auto& root = Must<juce::ComboBox>(view, "root note");
    auto& label = Must<juce::Label>(view, "root note label");
    // The fixture starts with transposing off, so the root note box and its label open disabled
    // and showing 0.
    EXPECT_FALSE(toggle.getToggleState());
    EXPECT_EQ(juce::String("0"), root.getText());
    EXPECT_FALSE(root.isEnabled());
    EXPECT_FALSE(label.isEnabled());

    // The toggle writes the setting and enables both controls at once, without a pump.
    toggle.setToggleState(true, juce::sendNotificationSync);
    EXPECT_TRUE(Settings().MidiInputShouldTranspose());
    EXPECT_TRUE(root.isEnabled());
    EXPECT_TRUE(label.isEnabled());
    EXPECT_EQ(juce::String("0"), root.getText());

    struct Case
    {
        const char* text;
        uint32_t stored;
        bool transposing;
    };
    // Typed text against the stored note: "36" is kept and "200" is stored as 72. " 60x" still
    // gives 60 despite the space and trailing letter. "abc" and "0" store 0 and turn transposing
    // off in the settings, while the toggle stays on.
    const Case cases[] = {{"36", 36, true}, {"200", 72, true}, {" 60x", 60, true}, {"abc", 0, false}, {"0", 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Resets the stored note to 12 each round, so a case that wrote nothing would read 12 and
        // fail.
        Settings().SetMidiRootNote(12);
        root.setText(c.text, juce::sendNotificationSync);
        EXPECT_EQ(c.stored, Settings().StoredMidiRootNote());
        EXPECT_EQ(c.transposing, Settings().MidiInputShouldTranspose());
        EXPECT_EQ(juce::String(c.text), root.getText()); // the view does not rewrite what was typed
        EXPECT_TRUE(toggle.getToggleState());
    }

    // Turning the toggle off disables the box and its label again.
    toggle.setToggleState(false, juce::sendNotificationSync);
    EXPECT_FALSE(root.isEnabled());
    EXPECT_FALSE(label.isEnabled());
}

TEST_F(SystemSettingsView, ListsHoldTheDevicesAndNone)
{
    ASystemSettingsView view;
    auto& midiIn = Must<juce::ComboBox>(view, "midi input device");
    auto& midiOut = Must<juce::ComboBox>(view, "midi output device");
    // The fixture's in-memory MIDI system has no devices, so each MIDI list holds only "none",
    // which is also the selection.
    EXPECT_EQ(juce::StringArray({"none"}), Items(midiIn));
    EXPECT_EQ(juce::StringArray({"none"}), Items(midiOut));
    EXPECT_EQ(juce::String("none"), midiIn.getText());
    EXPECT_EQ(juce::String("none"), midiOut.getText());

    juce::StringArray audioIn;
    // The audio lists must match the engine's device lists item for item and in order, whatever
    // devices the machine running the test has.
    for (const std::string& name : Core::GetInputDeviceList())
        audioIn.add(name);
    EXPECT_EQ(audioIn, Items(Must<juce::ComboBox>(view, "audio input selector")));
    juce::StringArray audioOut;
    for (const std::string& name : Core::GetOutputDeviceList())
        audioOut.add(name);
    EXPECT_EQ(audioOut, Items(Must<juce::ComboBox>(view, "audio output selector")));
    // Eight latencies, each double the one before, starting at 3.63 ms for a buffer of 32.
    const juce::StringArray latencies = {"3.63 ms",  "7.26 ms",  "14.51 ms", "29.02 ms",
                                         "58.05 ms", "116.1 ms", "232.2 ms", "464.4 ms"};
    EXPECT_EQ(latencies, Items(Must<juce::ComboBox>(view, "buffer size selector")));
}

TEST_F(SystemSettingsView, AMidiSetupChangeRefillsTheListsWithoutWriting)
{
    // Adds one input-only and one output-only device and refreshes both port lists before the view
    // opens, so the view can list them; the saved output name "Gone" matches no device.
    fMidi.AddDevice("Keys", true, false);
    fMidi.AddDevice("Synth", false, true);
    fInput->UpdateDeviceList();
    fOutput->UpdateDeviceList();
    Settings().SetMidiInputDeviceName("Keys");
    Settings().SetMidiOutputDeviceName("Gone");

    ASystemSettingsView view;
    auto& midiIn = Must<juce::ComboBox>(view, "midi input device");
    auto& midiOut = Must<juce::ComboBox>(view, "midi output device");
    // Device names come first and "none" last. Item ids start at 1, so "none", the second item,
    // has id 2.
    EXPECT_EQ(juce::StringArray({"Keys", "none"}), Items(midiIn));
    EXPECT_EQ(juce::String("Keys"), midiIn.getText());
    EXPECT_EQ(juce::StringArray({"Synth", "none"}), Items(midiOut));
    EXPECT_EQ(juce::String(""), midiOut.getText()); // a device no longer present
    EXPECT_EQ(2, midiIn.getItemId(1));
    Pump();

    // A new input arrives; the broadcast comes from the MIDI thread, the refill runs here.
    fMidi.AddDevice("Pads", true, false);
    fInput->UpdateDeviceList();
    fOutput->UpdateDeviceList();
    // The broadcast is sent from another thread and the boxes must not change there. The view
    // posts the refill to the message thread, so the list only changes once Pump runs it.
    std::thread midiThread([] { ABroadcaster::BroadcastMessage(kMsgMidiSetupChanged, AEnvelope()); });
    midiThread.join();
    EXPECT_EQ(juce::StringArray({"Keys", "none"}), Items(midiIn)); // not yet: not on this thread
    Pump();
    // The refill keeps Keys selected and inserts Pads before "none", and it writes neither
    // setting.
    EXPECT_EQ(juce::StringArray({"Keys", "Pads", "none"}), Items(midiIn));
    EXPECT_EQ(juce::String("Keys"), midiIn.getText());
    EXPECT_EQ("Keys", Settings().MidiInputDevice());
    EXPECT_EQ("Gone", Settings().MidiOutputDevice()); // never an empty name

    // Only a user's pick writes the MIDI input setting, and "none" is stored as that literal name.
    Choose(midiIn, "none");
    EXPECT_EQ("none", Settings().MidiInputDevice());
    Choose(midiIn, "Pads");
    EXPECT_EQ("Pads", Settings().MidiInputDevice());
}

TEST_F(SystemSettingsView, ARefillPostedForAViewGoneDoesNothing)
{
    // The refill is posted while the view lives and delivered only after it is destroyed. The test
    // passes as long as running that message does not reach the destroyed view.
    auto view = std::make_unique<ASystemSettingsView>();
    std::thread midiThread([] { ABroadcaster::BroadcastMessage(kMsgMidiSetupChanged, AEnvelope()); });
    midiThread.join();
    view.reset();
    Pump();
    SUCCEED();
}

TEST_F(SystemSettingsView, TheChooserMovesTheDataFolder)
{
    ASystemSettingsView view;
    // Picks a fresh folder inside the fixture's temporary home, so the chosen path lies under it.
    const juce::File folder = juce::File(juce::String(fHome.Path())).getChildFile("Elsewhere");
    ASSERT_TRUE(folder.createDirectory());
    auto& chooser = Must<juce::FilenameComponent>(view, "Data Folder Chooser");
    // A synchronous notification makes the chooser write the new path before the check.
    chooser.setCurrentFile(folder, false, juce::sendNotificationSync);
    EXPECT_EQ(folder.getFullPathName().toStdString(), Settings().UserDataPath());
}

TEST_F(SystemSettingsView, EveryLabelAndValueFits)
{
    ASystemSettingsView view;
    // 27 is the 28 rows of kControls less the folder chooser, which is not a label, combo box,
    // toggle or slider and so is not counted.
    EXPECT_EQ(27, ExpectEveryTextFits(view)); // everything but the folder chooser
}

TEST_F(SystemSettingsView, AudioBoxesShowTheDevicesInUse)
{
    // A default device that only plays: the saved "default" input is in no list (the stream
    // runs without input), as a sound server's device, listed by its own name, is not.
    TestSupport::WriteTextFile(fHome / ".asoundrc", "pcm.!default {\n"
                                                    "    type asym\n"
                                                    "    playback.pcm {\n"
                                                    "        type null\n"
                                                    "    }\n"
                                                    "}\n");
    EngineTest::UseDriver("PortAudio");
    // Restarting with "default" on both sides opens output only: the engine reports the input in
    // use as "none", while the saved input setting stays "default".
    ASSERT_EQ(0, Core::RestartAudioDrivers("default", "default"));
    ASSERT_EQ("none", Core::AudioInputDeviceInUse());
    ASSERT_EQ("default", Core::AudioOutputDeviceInUse());
    ASSERT_EQ("default", Settings().AudioInputDevice());
    ASystemSettingsView view;
    auto& input = Must<juce::ComboBox>(view, "audio input selector");
    // The input box lists and selects "none", the input actually in use, rather than the saved
    // name.
    EXPECT_EQ(juce::StringArray({"none"}), Items(input));
    EXPECT_EQ(juce::String("none"), input.getText());
    EXPECT_EQ(juce::String("default"), Must<juce::ComboBox>(view, "audio output selector").getText());
    Pump();
    EXPECT_EQ("default", Settings().AudioInputDevice()); // shown, not written
}

TEST_F(SystemSettingsView, AChosenDeviceThatCannotOpenIsNamedOnceOnTheLcdAndTheBoxesShowWhatRuns)
{
    EngineTest::UseDriver("PortAudio");
    // With the fixture's ALSA setup at this point, nulldev is offered as an input, as the
    // assertion below requires.
    ASSERT_EQ(0, Core::RestartAudioDrivers("default", "nulldev"));
    Settings().SetAudioOutputDevice("nulldev");
    ASystemSettingsView view;
    auto& input = Must<juce::ComboBox>(view, "audio input selector");
    ASSERT_TRUE(Items(input).contains("nulldev"));

    // The device stops recording (unplugged, or taken by another program) while the window
    // lists it; the user picks it. The default input records in its place.
    TestSupport::WriteTextFile(fHome / ".asoundrc", "pcm.!default {\n"
                                                    "    type null\n"
                                                    "}\n"
                                                    "pcm.nulldev {\n"
                                                    "    type asym\n"
                                                    "    playback.pcm {\n"
                                                    "        type null\n"
                                                    "    }\n"
                                                    "    hint {\n"
                                                    "        show on\n"
                                                    "    }\n"
                                                    "}\n");
    // The rewritten config leaves nulldev with a playback side only, so picking it as input fails.
    // The engine falls back to the default input, the settings keep "default", and the box is
    // reset to show what runs.
    Choose(input, "nulldev");
    EXPECT_EQ("default", Core::AudioInputDeviceInUse());
    EXPECT_EQ("nulldev", Core::AudioOutputDeviceInUse());
    EXPECT_EQ("default", Settings().AudioInputDevice());
    EXPECT_EQ(juce::String("default"), input.getText());
    EXPECT_EQ(juce::String("nulldev"), Must<juce::ComboBox>(view, "audio output selector").getText());
    // The failure is reported once, as a single confirmation screen naming the device.
    ASSERT_EQ(1, AFirmware::getInstance()->ScreenCount());
    auto* note = dynamic_cast<AConfirmationScreen*>(AFirmware::getInstance()->FirstHandler());
    ASSERT_NE(nullptr, note);
    EXPECT_EQ("Could not open audio input device: nulldev", note->Message());
}

TEST_F(SystemSettingsView, LooksAsDrawn)
{
    ASystemSettingsView view;
    const juce::Image image = view.createComponentSnapshot(view.getLocalBounds());
    // The pixel at (5, 5) must have the background colour 0xFFB9B9B9.
    EXPECT_EQ(juce::Colour(0xFFB9B9B9), image.getPixelAt(5, 5));
    // Saves the snapshot as a PNG in the working directory. Any earlier file is deleted first
    // because a juce::FileOutputStream appends to an existing file.
    const juce::File png = juce::File::getCurrentWorkingDirectory().getChildFile("system-settings-view.png");
    png.deleteFile();
    juce::FileOutputStream out(png);
    ASSERT_TRUE(out.openedOk());
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
}
