// The "SystemSettings" node: what is written, how it reads back, and how values from an edited
// or damaged document are brought into range or, holding no number, read as their defaults.

#include "SystemTestSupport.h"

#include "engine/core/facade/CoreLevels.h"
#include "firmware/modes/system/properties/ASystemPropertyHandler.h"

#include <functional>

using SystemTest::Node;
using SystemTest::Text;

namespace
{
    class SystemSettingsNode : public SystemTest::Fixture
    {
    };

    // Gives each child element's name and text in document order; a child with no text gives "",
    // which is how the empty IgnoredVersions default compares.
    std::vector<std::pair<std::string, std::string>> Children(const TiXmlElement& node)
    {
        std::vector<std::pair<std::string, std::string>> children;
        for (const TiXmlElement* child = node.FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
            children.emplace_back(child->Value(), child->GetText() != nullptr ? child->GetText() : "");
        return children;
    }
}

TEST_F(SystemSettingsNode, DefaultsAreWrittenInOrder)
{
    TiXmlElement node(ASystemSettings::kPersistentSettingsNode);
    // WritePersistentSettings returns true for the default settings.
    ASSERT_TRUE(Settings().WritePersistentSettings(node));
    // The children are compared as a list, so a changed order or an extra key fails the test.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"MidiInputChannel", "0"}, {"MidiInputDevice", "none"}, {"MultiTimbral", "false"},
        {"MidiInputShouldTranspose", "false"}, {"MidiRootNote", "0"}, {"MidiOutputDevice", "none"},
        {"PitchBendRange", "12"}, {"PitchBendMode", "0"}, {"AudioInputDevice", "default"},
        {"AudioOutputDevice", "default"}, {"SampleRate", "44100"}, {"BufferSize", "1024"}, {"Ppq", "96"},
        {"DataFolderPath", fHome / "Documents/Tandor"}, {"BeatIndicator", "2"}, {"MasterVolume", "1"},
        {"HeadphoneVolume1", "0.316228"}, {"HeadphoneVolume2", "0.316228"}, {"InputGain", "1"},
        {"InputConfiguration", "0"}, {"RecordConfiguration", "0"}, {"InputPan", "0.5"}, {"InputFreakSend", "100"},
        {"InputDelaySend", "100"}, {"InputVerbSend", "100"}, {"PhantomPower", "0"}, {"LineOutLevel", "0"},
        {"PlazmPack", "Factory"}, {"PlazmModeName", "Black"}, {"SendClock", "0"}, {"SlaveToHostTempo", "false"},
        {"SlaveWrittenBy1.2.4", "true"}, {"MidiClockOut", "0"}, {"SamplingBitDepth", "16"},
        {"ExportBitDepth", "16"}, {"MidiDinInEnabled", "1"}, {"MidiUsbPortAInEnabled", "0"},
        {"MidiUsbPortBInEnabled", "0"}, {"MidiDinOutMode", "1"}, {"MidiUsbPortAOutMode", "0"},
        {"MidiUsbPortBOutMode", "0"}, {"IgnoredVersions", ""}};
    EXPECT_EQ(expected, Children(node));

    // A node without keys reads as these defaults.
    ASystemSettings changed;
    // Changes made before reading an empty node do not survive: every missing key reads as its
    // default, not as the value already held.
    changed.SetPitchBendRange(3);
    changed.SetMultiTimbral(true);
    changed.SetHeadphone1Volume(1.0f);
    TiXmlElement empty(ASystemSettings::kPersistentSettingsNode);
    changed.ReadPersistentSettings(empty);
    TiXmlElement again(ASystemSettings::kPersistentSettingsNode);
    changed.WritePersistentSettings(again);
    EXPECT_EQ(expected, Children(again));
}

TEST_F(SystemSettingsNode, WhatIsWrittenReadsBack)
{
    ASystemSettings& s = Settings();
    s.SetMidiInputDeviceName("Pads");
    s.SetMidiOutputDeviceName("Synth");
    // The multi-timbral value is written under the MultiTimbral key checked in the expected list.
    s.SetMultiTimbralMode(1);
    s.SetMidiRootNote(36);
    s.SetPitchBendRange(7);
    s.SetPitchBendMode(1);
    s.SetBufferSize(512);
    s.SetDefaultPpq(480);
    s.SetBeatIndicator(1);
    s.SetHeadphone1Volume(0.5f);
    s.SetHeadphone2Volume(1.5f);
    s.SetInputGain(2.0f);
    s.SetInputConfiguration(3);
    s.SetRecordConfiguration(2);
    s.SetInputPan(-35.0f);
    s.SetInputFreakSend(1);
    s.SetInputDelaySend(2);
    s.SetInputVerbSend(127);
    s.SetExportBitDepth(24);
    s.SetSamplingBitDepth(24);
    s.SetLineOutLevel(1);
    // Phantom power is limited on set, so 5 is kept and written as 1.
    s.SetPhantomPower(5);
    s.SetPlazmMode("User", "Blue");
    s.SetMidiClockOut(ASystemSettings::kClockOutMtc);
    s.SetSlaveToExternalTempo(1);
    // Enabling DIN in with 0 and no such device leaves the switch at 0, and 0 is what gets
    // written.
    s.EnableMidiDinIn(0); // no such device here: closes, stays off
    s.SetMidiUsbPortAOutMode(2);
    TiXmlElement node(ASystemSettings::kPersistentSettingsNode);
    s.WritePersistentSettings(node);

    ASystemSettings read;
    read.ReadPersistentSettings(node);
    TiXmlElement again(ASystemSettings::kPersistentSettingsNode);
    read.WritePersistentSettings(again);
    // Writing, reading and writing again must give the same children, so each key reads back into
    // the value it was written from.
    EXPECT_EQ(Children(node), Children(again));
    EXPECT_FLOAT_EQ(0.5f, read.Headphone1Volume());
    EXPECT_FLOAT_EQ(1.5f, read.Headphone2Volume());
    EXPECT_EQ(0u, read.MidiDinInEnabled());
    EXPECT_EQ(2u, read.MidiUsbPortAOutMode());
    EXPECT_EQ(36u, read.MidiRootNote());
    EXPECT_EQ(1u, read.PhantomPower());
    EXPECT_EQ(24, read.SamplingBitDepth());
}

TEST_F(SystemSettingsNode, OnlyTheTextTrueIsTrue)
{
    const struct
    {
        const char* text;
        bool on;
    } cases[] = {{"true", true}, {"false", false}, {"TRUE", false}, {"1", false}, {" true", false}, {"yes", false}};
    for (const auto& c : cases)
    {
        ASystemSettings settings;
        TiXmlElement node = Node("MultiTimbral", c.text);
        settings.ReadPersistentSettings(node);
        EXPECT_EQ(c.on, settings.MultiTimbral()) << c.text;
    }
}

TEST_F(SystemSettingsNode, ValuesOutOfRangeAreBroughtIntoIt)
{
    using Read = std::function<long long(const ASystemSettings&)>;
    const Read channel = [](const ASystemSettings& s) { return s.MidiInputChannel(); };
    const Read root = [](const ASystemSettings& s) { return s.StoredMidiRootNote(); };
    const Read freak = [](const ASystemSettings& s) { return s.InputFreakSend(); };
    const Read delay = [](const ASystemSettings& s) { return s.InputDelaySend(); };
    const Read verb = [](const ASystemSettings& s) { return s.InputVerbSend(); };
    const Read exportBits = [](const ASystemSettings& s) { return s.ExportBitDepth(); };
    const Read samplingBits = [](const ASystemSettings& s) { return s.SamplingBitDepth(); };
    const Read ppq = [](const ASystemSettings& s) { return s.DefaultPpq(); };
    const Read buffer = [](const ASystemSettings& s) { return s.BufferSize(); };
    const Read clock = [](const ASystemSettings& s) { return s.MidiClockOut(); };
    // The pan is scaled by ten, so a stored 70 reads 700 and the default 0.5 reads 5.
    const Read pan = [](const ASystemSettings& s) { return static_cast<long long>(s.InputPan() * 10.0f); };
    const Read rate = [](const ASystemSettings& s) { return static_cast<long long>(s.SampleRate()); };
    // The master volume is scaled by a hundred, so its default of 1 reads 100.
    const Read master = [](const ASystemSettings& s) { return static_cast<long long>(s.MasterVolume() * 100.0f); };
    const Read bend = [](const ASystemSettings& s) { return s.PitchBendRange(); };
    const Read dinIn = [](const ASystemSettings& s) { return s.MidiDinInEnabled(); };
    const Read dinOut = [](const ASystemSettings& s) { return s.MidiDinOutMode(); };
    const struct
    {
        const char* key;
        const char* text;
        Read read;
        long long expected;
    } cases[] = {
        {"MidiInputChannel", "16", channel, 16}, {"MidiInputChannel", "17", channel, 16},
        {"MidiInputChannel", "-1", channel, 0},  {"MidiInputChannel", "9000000000", channel, 16},
        {"MidiRootNote", "127", root, 127},      {"MidiRootNote", "130", root, 2},
        {"InputFreakSend", "200", freak, 127},   {"InputDelaySend", "-5", delay, 0},
        {"InputVerbSend", "127", verb, 127},     {"ExportBitDepth", "24", exportBits, 24},
        {"ExportBitDepth", "20", exportBits, 16}, {"SamplingBitDepth", "32", samplingBits, 16},
        {"Ppq", "960", ppq, 960},                {"Ppq", "100", ppq, 96},
        {"Ppq", "junk", ppq, 96},                {"BufferSize", "4096", buffer, 4096},
        {"BufferSize", "300", buffer, 256},      {"BufferSize", "0", buffer, 256},
        {"MidiClockOut", "7", clock, 2},         {"InputPan", "100", pan, 700},
        {"InputPan", "nan", pan, 5},             {"SampleRate", "-44100", rate, 44100},
        {"SampleRate", "inf", rate, 44100},      {"SampleRate", "48000", rate, 48000},
        // Text that holds no number reads as the value's default, as a missing one does.
        {"MasterVolume", "loud", master, 100},   {"PitchBendRange", "wide", bend, 12},
        {"MidiDinInEnabled", "on", dinIn, 1},    {"MidiDinOutMode", "thru", dinOut, 1},
    };
    for (const auto& c : cases)
    {
        // Fresh settings for each case, so no case sees a value read in the one before.
        ASystemSettings settings;
        TiXmlElement node = Node(c.key, c.text);
        settings.ReadPersistentSettings(node);
        EXPECT_EQ(c.expected, c.read(settings)) << c.key << " " << c.text;
    }
}

TEST_F(SystemSettingsNode, TheRootNoteKeepsSevenBitsAndSwitchesTransposition)
{
    const struct
    {
        uint32_t note;
        uint32_t stored;
        bool transposing;
    } cases[] = {{60, 60, true}, {0, 0, false}, {130, 2, true}, {128, 0, false}};
    for (const auto& c : cases)
    {
        ASystemSettings settings;
        settings.SetMidiRootNote(c.note);
        EXPECT_EQ(c.stored, settings.StoredMidiRootNote()) << c.note;
        EXPECT_EQ(c.transposing, settings.MidiInputShouldTranspose()) << c.note;
        // MidiRootNote reads 0 while transposition is off, and StoredMidiRootNote keeps the stored
        // note.
        EXPECT_EQ(c.transposing ? c.stored : 0u, settings.MidiRootNote()) << c.note;
    }
    // Written as stored while transposition is off; read back masked.
    ASystemSettings settings;
    settings.SetMidiRootNote(40);
    // Turning transposition off after setting the note keeps the stored 40, which is also what
    // gets written.
    settings.SetMidiInputShouldTranspose(false);
    TiXmlElement node(ASystemSettings::kPersistentSettingsNode);
    settings.WritePersistentSettings(node);
    EXPECT_EQ("40", Text(node, "MidiRootNote"));
    EXPECT_EQ(0u, settings.MidiRootNote());
}

TEST_F(SystemSettingsNode, AnAudioDeviceTheEngineDoesNotListReadsAsDefault)
{
    const std::vector<std::string> outputs = Core::GetOutputDeviceList();
    ASSERT_FALSE(outputs.empty());
    ASystemSettings settings;
    TiXmlElement missing = Node("AudioOutputDevice", "Unplugged Interface");
    settings.ReadPersistentSettings(missing);
    // A saved device that the engine does not list reads as default, while a listed name is kept.
    EXPECT_EQ("default", settings.AudioOutputDevice());
    TiXmlElement listed = Node("AudioOutputDevice", outputs.front());
    settings.ReadPersistentSettings(listed);
    EXPECT_EQ(outputs.front(), settings.AudioOutputDevice());

    // Matching is case-sensitive: Out does not match out.
    EXPECT_EQ("default", ASystemSettings::ValidateAudioDevice("Out", {"out", "Out 2"}));
    EXPECT_EQ("Out 2", ASystemSettings::ValidateAudioDevice("Out 2", {"out", "Out 2"}));
}

TEST_F(SystemSettingsNode, IgnoredVersions)
{
    // An entry without content ends the list.
    TiXmlElement node(ASystemSettings::kPersistentSettingsNode);
    TiXmlElement list("IgnoredVersions");
    for (const char* version : {"1.0", "", "1.1"})
    {
        TiXmlElement entry("Version");
        // The middle entry gets no text, so it is an empty Version element.
        if (*version != '\0')
            entry.InsertEndChild(TiXmlText(version));
        list.InsertEndChild(entry);
    }
    node.InsertEndChild(list);
    ASystemSettings settings;
    settings.ReadPersistentSettings(node);
    // Reading stops at the empty entry, so 1.1, which comes after it, is not read.
    EXPECT_EQ(std::vector<std::string>({"1.0"}), settings.IgnoredVersions());
    EXPECT_TRUE(settings.ShouldIgnoreVersion("1.0"));
    EXPECT_FALSE(settings.ShouldIgnoreVersion("1.1"));

    // Neighbouring repeats are written once.
    ASystemSettings written;
    // Only neighbouring repeats collapse, so 1.1, 1.1, 1.0, 1.1 is written as 1.1, 1.0, 1.1.
    for (const char* version : {"1.1", "1.1", "1.0", "1.1"})
        written.AddVersionToIgnore(version);
    TiXmlElement out(ASystemSettings::kPersistentSettingsNode);
    written.WritePersistentSettings(out);
    std::vector<std::string> versions;
    for (const TiXmlElement* v = out.FirstChildElement("IgnoredVersions")->FirstChildElement("Version"); v != nullptr;
         v = v->NextSiblingElement("Version"))
        versions.push_back(v->GetText());
    EXPECT_EQ(std::vector<std::string>({"1.1", "1.0", "1.1"}), versions);
    // UseDefaultSettings leaves the list alone.
    written.UseDefaultSettings();
    EXPECT_TRUE(written.ShouldIgnoreVersion("1.0"));
}

TEST_F(SystemSettingsNode, LatencyAndPpqRowsStayInsideTheirTables)
{
    ASystemSettings& s = Settings();
    // A buffer size outside the table keeps its value, and its row index falls on 256.
    s.SetBufferSize(100);
    EXPECT_EQ(3ul, s.BufferSizeProperty()); // shown as 256, the size itself untouched
    EXPECT_EQ(100u, s.BufferSize());
    // Index 7 is the 4096 entry; index 8 is held to 7.
    s.SetBufferSizeProperty(7);
    EXPECT_EQ(4096u, s.BufferSize());
    s.SetBufferSizeProperty(8);
    EXPECT_EQ(4096u, s.BufferSize());

    s.SetDefaultPpq(100);
    // A PPQ outside the table gives index 7. Setting index 7 leaves 100 as it is, and the row
    // shows "bad value".
    EXPECT_EQ(7ul, s.DefaultPpqProperty());
    s.SetDefaultPpqProperty(7);
    EXPECT_EQ(100u, s.DefaultPpq());
    // The lookup's result is dereferenced without a check, so the row name has to exist.
    const ASystemPropertyHandler* ppqRow = *ASystemSettings::PropertyNamed("New Pattern PPQ");
    EXPECT_STREQ("bad value", ppqRow->FormattedValue(&s));
    // Index 0 gives the smallest PPQ, 24.
    s.SetDefaultPpqProperty(0);
    EXPECT_EQ(24u, s.DefaultPpq());
}

TEST_F(SystemSettingsNode, ACopyHoldsEverything)
{
    ASystemSettings& s = Settings();
    s.SetMidiInputDeviceName("Pads");
    s.SetInputPan(20.0f);
    s.AddVersionToIgnore("2.0");
    s.SetHeadphone2Volume(0.25f);
    s.SetPlazmMode("User", "Red");
    // Copy construction is checked through what it writes and through the ignore list, which is
    // not among the written values compared against the source.
    const ASystemSettings copy(s);
    TiXmlElement a(ASystemSettings::kPersistentSettingsNode);
    TiXmlElement b(ASystemSettings::kPersistentSettingsNode);
    s.WritePersistentSettings(a);
    // WritePersistentSettings is not const, so the const copy is cast to call it.
    const_cast<ASystemSettings&>(copy).WritePersistentSettings(b);
    EXPECT_EQ(Children(a), Children(b));
    EXPECT_TRUE(copy.ShouldIgnoreVersion("2.0"));
}

TEST_F(SystemSettingsNode, TheSlaveFlagDefaultsToPlugInMode)
{
    // The desktop program has left plug-in mode.
    ASystemSettings settings;
    settings.SetSlaveToExternalTempo(1);
    TiXmlElement empty(ASystemSettings::kPersistentSettingsNode);
    // With no SlaveToHostTempo key, the flag reads as the plug-in mode state, which is off here,
    // and replaces the value set just before.
    settings.ReadPersistentSettings(empty);
    EXPECT_FALSE(settings.ShouldSlaveToExternalTempo());
}
