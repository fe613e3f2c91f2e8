/*
 * Tests how Preferences loads its settings. The layers are built-in values, a factory file in the
 * program folder, and a user file under the home folder overlaid element by element. They also
 * cover refused user files being set aside with a one-time note, numbers outside their ranges,
 * jack transport and window and style records, recent files, the LADSPA search path from the
 * environment, and the data path. The fixture gives each test its own home and install folders, so
 * files must be written before constructing a Preferences. BuiltInTable turns every built-in
 * setting into text, so one comparison against kBuiltIn covers them all.
 */
#include "TempHome.h"

#include "engine/prefs/D2RGBColor.h"
#include "engine/prefs/DataPath.h"
#include "engine/prefs/Preferences.h"
#include "platform/PlatformPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using D2Urod::D2RGBColor;
using D2Urod::Preferences;

namespace
{
    // Sets or unsets an environment variable for one test.
    class ScopedEnvironment
    {
    public:
        // A null value unsets the variable for the object's lifetime, and the earlier state is
        // restored in the destructor.
        ScopedEnvironment(const char* name, const char* value)
            : fName(name)
        {
            // The old value is copied into a string before setenv runs, because setenv may
            // overwrite the storage that getenv returned.
            if (const char* old = std::getenv(name))
            {
                fHad = true;
                fOld = old;
            }
            if (value != nullptr)
                ::setenv(name, value, 1);
            else
                ::unsetenv(name);
        }
        ~ScopedEnvironment()
        {
            if (fHad)
                ::setenv(fName.c_str(), fOld.c_str(), 1);
            else
                ::unsetenv(fName.c_str());
        }

    private:
        std::string fName;
        std::string fOld;
        // Tells a variable that was unset apart from one set to an empty string, so the destructor
        // restores the exact earlier state.
        bool fHad = false;
    };

    // A home folder and a program folder of our own, so both preferences files are ours.
    class PreferencesTest : public ::testing::Test
    {
    protected:
        // The default preferences path, the data path and the default LADSPA folder are all
        // checked below against paths inside fInstall, derived from this program folder.
        PreferencesTest()
        {
            Platform::SetProgramFolder(fInstall / "bin");
        }
        // Cleared so a later test does not resolve paths inside a temporary folder that has
        // already been removed.
        ~PreferencesTest() override { Platform::SetProgramFolder(""); }

        void WriteDefaultFile(const std::string& xml)
        {
            // A failed ASSERT inside this helper returns only from the helper, and the calling
            // test goes on.
            ASSERT_TRUE(TestSupport::WriteTextFile(Platform::EngineDefaultPreferencesPath(), xml));
        }
        void WriteUserFile(const std::string& xml)
        {
            ASSERT_TRUE(TestSupport::WriteTextFile(Platform::EngineUserPreferencesPath(), xml));
        }
        // Wraps a body in the XML declaration, the expected root element and a version element. A
        // file with any other root changes nothing, as the foreign-file test shows.
        static std::string Prefs(const std::string& body)
        {
            return "<?xml version=\"1.0\"?>\n<vozozuzu_preferences><version>0.9.4</version>" + body +
                   "</vozozuzu_preferences>\n";
        }

        TestSupport::TempHome fHome;
        TestSupport::TempFolder fInstall;
        // Pins LADSPA_PATH so getLadspaPath is deterministic in every test. The LadspaSearchPath
        // test overrides it with inner scoped variables that restore this value on exit.
        ScopedEnvironment fLadspa{"LADSPA_PATH", "/opt/ladspa"};
    };
}

namespace
{
    // The float overload uses std::to_string, which prints six decimals, so kBuiltIn writes floats
    // through Text as well and both sides format them identically.
    std::string Text(bool value) { return value ? "true" : "false"; }
    std::string Text(int value) { return std::to_string(value); }
    std::string Text(float value) { return std::to_string(value); }
    std::string Text(const std::string& value) { return value; }

    // Every setting with a built-in value: its key and the value as text.
    std::vector<std::pair<std::string, std::string>> BuiltInTable(const Preferences& p)
    {
        // The atomic members are read with load() so that each Text overload receives a plain
        // value.
        return {
            {"audio_driver", Text(p.m_sAudioDriver)},
            {"use_metronome", Text(p.m_bUseMetronome.load())},
            {"metronome_volume", Text(p.m_fMetronomeVolume.load())},
            {"maxNotes", Text(p.m_nMaxNotes)},
            {"buffer_size", Text(p.m_nBufferSize.load())},
            {"samplerate", Text(p.m_nSampleRate.load())},
            {"ossDevice", Text(p.m_sOSSDevice)},
            {"driverName", Text(p.m_sMidiDriver)},
            {"port_name", Text(p.m_sMidiPortName)},
            {"channel_filter", Text(p.m_nMidiChannelFilter)},
            {"ignore_note_off", Text(p.m_bMidiNoteOffIgnore)},
            {"useMidiTransport", Text(p.m_bUseMidiTransport)},
            {"alsa_audio_device", Text(p.m_sAlsaAudioDevice)},
            {"jack_port_name_1", Text(p.m_sJackPortName1)},
            {"jack_port_name_2", Text(p.m_sJackPortName2)},
            {"jack_transport_mode", Text(static_cast<int>(p.m_nJackTransportMode))},
            {"jack_connect_defaults", Text(p.m_bJackConnectDefaults)},
            {"restoreLastSong", Text(p.m_bRestoreLastSong)},
            {"hearNewNotes", Text(p.getHearNewNotes())},
            {"quantizeEvents", Text(p.getQuantizeEvents())},
            {"recordEvents", Text(p.getRecordEvents())},
            {"lastNews", Text(p.m_sLastNews)},
            {"followPlayhead", Text(p.m_bFollowPlayhead)},
            {"mixer_falloff_speed", Text(p.mixerFalloffSpeed)},
        };
    }

    // The expected built-in values in text form. "APluginDriver" is the audio driver in plugin
    // mode, and SetPluginMode(false) turns it into "Auto".
    const std::vector<std::pair<std::string, std::string>> kBuiltIn = {
        {"audio_driver", "APluginDriver"},
        {"use_metronome", "false"},
        {"metronome_volume", Text(0.5f)},
        {"maxNotes", "128"},
        {"buffer_size", "512"},
        {"samplerate", "44100"},
        {"ossDevice", "/dev/dsp"},
        {"driverName", "ALSA"},
        {"port_name", "None"},
        {"channel_filter", "-1"},
        {"ignore_note_off", "true"},
        {"useMidiTransport", "true"},
        {"alsa_audio_device", "hw:0"},
        {"jack_port_name_1", "alsa_pcm:playback_1"},
        {"jack_port_name_2", "alsa_pcm:playback_2"},
        {"jack_transport_mode", Text(static_cast<int>(Preferences::USE_JACK_TRANSPORT))},
        {"jack_connect_defaults", "true"},
        {"restoreLastSong", "true"},
        {"hearNewNotes", "true"},
        {"quantizeEvents", "true"},
        {"recordEvents", "false"},
        {"lastNews", "-"},
        {"followPlayhead", "true"},
        {"mixer_falloff_speed", Text(1.1f)},
    };
}

TEST_F(PreferencesTest, BuiltInValuesWithoutFiles)
{
    Preferences prefs;
    EXPECT_EQ(BuiltInTable(prefs), kBuiltIn);
    // With no files present, the recent list is empty, the main form is visible and every UI style
    // colour is unset, with a red component of -1.
    EXPECT_TRUE(prefs.getRecentFiles().empty());
    EXPECT_TRUE(prefs.mainFormProperties.visible);
    EXPECT_EQ(prefs.getDefaultUIStyle()->m_songEditor_backgroundColor.getRed(), -1);
    EXPECT_EQ(prefs.getUserPreferencesPath(), fHome / ".config/tandor/vozozuzu.conf");

    // SetPluginMode switches the audio driver both ways, so it can be undone.
    prefs.SetPluginMode(false);
    EXPECT_EQ(prefs.m_sAudioDriver, "Auto");
    prefs.SetPluginMode(true);
    EXPECT_EQ(prefs.m_sAudioDriver, "APluginDriver");
}

// The file that ships in the factory store restates the built-in values.
TEST_F(PreferencesTest, ShippedDefaultFileKeepsTheBuiltInValues)
{
    // Reads the factory file from the source tree. The test fails if its values drift from
    // kBuiltIn, and the empty stderr shows it loads without a single warning.
    const std::string shipped = TestSupport::ReadTextFile(std::string(TANDOR_TEST_SOURCE_DIR) + "/../../../data/factory/vozozuzu.conf");
    ASSERT_FALSE(shipped.empty());
    ASSERT_NE(shipped.find("<vozozuzu_preferences>"), std::string::npos);
    WriteDefaultFile(shipped);
    testing::internal::CaptureStderr();
    Preferences prefs;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(BuiltInTable(prefs), kBuiltIn);
}

TEST_F(PreferencesTest, DefaultFileStaysWhenTheUserFileIsMissing)
{
    // Only the default file exists, so its three values win and everything else stays built in.
    WriteDefaultFile(Prefs("<audio_engine><buffer_size>1024</buffer_size><metronome_volume>0.8</metronome_volume>"
                           "<audio_driver>PortAudio</audio_driver></audio_engine>"));
    Preferences prefs;
    EXPECT_EQ(prefs.m_nBufferSize, 1024);
    EXPECT_FLOAT_EQ(prefs.m_fMetronomeVolume, 0.8f);
    EXPECT_EQ(prefs.m_sAudioDriver, "PortAudio");
    EXPECT_EQ(prefs.m_nSampleRate, 44100);   // in neither file: built in
}

TEST_F(PreferencesTest, UserFileOverlaysOnlyWhatItHolds)
{
    WriteDefaultFile(Prefs("<hearNewNotes>false</hearNewNotes><lastNews>old</lastNews>"
                           "<recentUsedSongs><song>one.d2song</song><song>two.d2song</song></recentUsedSongs>"
                           "<audio_engine><buffer_size>1024</buffer_size><metronome_volume>0.8</metronome_volume>"
                           "<midi_driver><port_name>Port 1</port_name></midi_driver></audio_engine>"
                           "<gui><mixer_falloff_speed>2.5</mixer_falloff_speed><followPlayhead>false</followPlayhead>"
                           "<mainForm_properties><visible>false</visible><x>5</x><width>300</width></mainForm_properties>"
                           "</gui>"));
    // The user file names only some elements. Those override the default file, and everything it
    // leaves out keeps the default file's value or, failing that, the built-in one.
    WriteUserFile(Prefs("<hearNewNotes>yes</hearNewNotes>"
                        "<recentUsedSongs><song>two.d2song</song><song></song></recentUsedSongs>"
                        "<audio_engine><samplerate>48000</samplerate><use_metronome>true</use_metronome>"
                        "<midi_driver><channel_filter>3</channel_filter></midi_driver>"
                        "<jack_driver><jack_port_name_1>out</jack_port_name_1></jack_driver></audio_engine>"
                        "<gui><mainForm_properties><x>9</x></mainForm_properties></gui>"
                        "<files><lastSongFilename>last.d2song</lastSongFilename></files>"));
    Preferences prefs;
    EXPECT_FALSE(prefs.getHearNewNotes());                 // "yes" is not "true"
    EXPECT_EQ(prefs.m_sLastNews, "old");
    EXPECT_EQ(prefs.m_nBufferSize, 1024);
    EXPECT_FLOAT_EQ(prefs.m_fMetronomeVolume, 0.8f);       // the user file does not name it
    EXPECT_EQ(prefs.m_nSampleRate, 48000);
    EXPECT_TRUE(prefs.m_bUseMetronome);
    // Nested groups merge child by child. port_name comes from the default file, channel_filter
    // from the user file, and driverName is built in because neither file names it.
    EXPECT_EQ(prefs.m_sMidiPortName, "Port 1");
    EXPECT_EQ(prefs.m_sMidiDriver, "ALSA");
    EXPECT_EQ(prefs.m_nMidiChannelFilter, 3);
    EXPECT_EQ(prefs.m_sJackPortName1, "out");
    EXPECT_EQ(prefs.m_nJackTransportMode, Preferences::USE_JACK_TRANSPORT);
    EXPECT_FLOAT_EQ(prefs.mixerFalloffSpeed, 2.5f);
    EXPECT_FALSE(prefs.m_bFollowPlayhead);
    // Window records also merge field by field: x from the user file, width and visible from the
    // default file.
    EXPECT_EQ(prefs.mainFormProperties.x, 9);
    EXPECT_EQ(prefs.mainFormProperties.width, 300);
    EXPECT_FALSE(prefs.mainFormProperties.visible);
    EXPECT_EQ(prefs.m_lastSongFilename, "last.d2song");
    // Recent songs from both files are appended in file order, default first. An empty song
    // element is dropped, but duplicates are kept on load, unlike setRecentFiles below.
    EXPECT_EQ(prefs.getRecentFiles(), (std::vector<std::string>{"one.d2song", "two.d2song", "two.d2song"}));
}

TEST_F(PreferencesTest, MalformedAndForeignFilesChangeNothing)
{
    WriteDefaultFile(Prefs("<audio_engine><buffer_size>256</buffer_size></audio_engine>"));
    // Text that is not XML, an empty file and a foreign root all leave the default file's buffer
    // size and the built-in MIDI driver.
    for (const char* text : {"just some words, no XML", "", "<other><audio_engine><buffer_size>64</buffer_size>"
                                                            "</audio_engine></other>"})
    {
        WriteUserFile(text);
        Preferences prefs;
        EXPECT_EQ(prefs.m_nBufferSize, 256) << text;
        EXPECT_EQ(prefs.m_sMidiDriver, "ALSA") << text;
    }
}

TEST_F(PreferencesTest, TruncatedFileIsReadAsFarAsItGoes)
{
    // The text breaks off inside an element name. There is no default file here, so values not
    // read from it fall back to built-ins.
    WriteUserFile("<vozozuzu_preferences><audio_engine><samplerate>96000</samplerate></audio_engine>"
                  "<gui><mixer_font_pointsize>12</mixer_font_pointsize><mixer_font_fam");
    Preferences prefs;
    // The elements completed before the damage count; the rest keeps its values.
    EXPECT_EQ(prefs.m_nSampleRate, 96000);
    EXPECT_EQ(prefs.mixerFontPointSize, 12);
    // The element cut short is not applied, so the family stays at its empty built-in value.
    EXPECT_EQ(prefs.mixerFontFamily, "");
    EXPECT_EQ(prefs.m_nBufferSize, 512);
}

// A user's file refused whole (nested past the depth limit, or markup no file of ours holds)
// is kept aside as ".bad" and told once, as the firmware's damaged settings file is; the
// default file's values are used. A file that is merely not well-formed is read as far as it
// goes and stays (above); the factory's own file is never moved.
TEST_F(PreferencesTest, AUserFileRefusedWholeIsKeptAsBadAndToldOnce)
{
    // One hundred nested gui elements, beyond the depth limit of 64 named in the expected note.
    std::string deep;
    for (int i = 0; i < 100; ++i)
        deep += "<gui>";
    struct Case
    {
        std::string text;
        const char* kept;   // the backup's name, or nullptr when the file stays
        const char* why;
    };
    // The cases run in order. The second backup is named ".bad-2" because the first case has
    // already left a ".bad" file in the same folder.
    const Case cases[] = {
        {Prefs("<audio_engine><buffer_size>64</buffer_size></audio_engine>" + deep), "vozozuzu.conf.bad",
         "nested deeper than 64"},
        {Prefs("<audio_engine><?xml version='1.0'?><buffer_size>64</buffer_size></audio_engine>"),
         "vozozuzu.conf.bad-2", "markup the program does not read"},
        {"<vozozuzu_preferences><audio_engine><buffer_size>64</buffer_size></audio_engine><gui><mixer_font_fam",
         nullptr, nullptr},
    };
    // A refused user file yields 256 from this file, while an accepted one yields the user's 64.
    WriteDefaultFile(Prefs("<audio_engine><buffer_size>256</buffer_size></audio_engine>"));
    const std::string user = Platform::EngineUserPreferencesPath();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text.substr(0, 120));
        WriteUserFile(c.text);
        testing::internal::CaptureStderr();
        Preferences prefs;
        // Warnings are captured only to keep them out of the test output; their text is not
        // checked here.
        testing::internal::GetCapturedStderr();
        const std::string note = prefs.takeRecoveryNote();
        // takeRecoveryNote hands the note out once and returns an empty string after that.
        EXPECT_EQ(prefs.takeRecoveryNote(), "");
        if (c.kept == nullptr)
        {
            EXPECT_EQ(note, "");
            EXPECT_EQ(prefs.m_nBufferSize, 64);
            // The truncated file is read as far as it goes and left in place, byte for byte.
            EXPECT_EQ(TestSupport::ReadTextFile(user), c.text);
            continue;
        }
        EXPECT_EQ(prefs.m_nBufferSize, 256);
        EXPECT_NE(note.find(c.why), std::string::npos) << note;
        EXPECT_NE(note.find(std::string("It was kept as ") + c.kept + "; the default preferences are used."),
                  std::string::npos) << note;
        // The backup keeps the refused text unchanged, and the original user file no longer
        // exists.
        EXPECT_EQ(TestSupport::ReadTextFile(fHome / (std::string(".config/tandor/") + c.kept)), c.text);
        EXPECT_FALSE(std::filesystem::exists(user));
        // The next start reads the default file without a word.
        Preferences again;
        EXPECT_EQ(again.takeRecoveryNote(), "");
    }

    // The factory's file refused: not moved, and nothing for the user's LCD.
    std::remove(user.c_str());
    WriteDefaultFile(Prefs(deep));
    testing::internal::CaptureStderr();
    Preferences prefs;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("nested deeper"), std::string::npos);
    EXPECT_EQ(prefs.takeRecoveryNote(), "");
    EXPECT_TRUE(std::filesystem::exists(Platform::EngineDefaultPreferencesPath()));
    EXPECT_EQ(prefs.m_nBufferSize, 512);
}

TEST_F(PreferencesTest, NumbersOutsideTheirRangesAreReportedAndKept)
{
    struct Case
    {
        const char* element;
        const char* text;
        bool taken;
    };
    // Each read over the built-in values (buffer 512, rate 44100, volume 0.5, grid 0).
    const Case cases[] = {
        {"buffer_size", "8192", true},      {"buffer_size", "8193", false},
        {"buffer_size", "100000", false},   {"buffer_size", "0", false},
        {"buffer_size", "-512", false},     {"buffer_size", "99999999999999", false},
        {"samplerate", "48000", true},      {"samplerate", "0", false},
        {"samplerate", "7999", false},      {"metronome_volume", "0.25", true},
        {"metronome_volume", "nan", false}, {"metronome_volume", "inf", false},
        {"metronome_volume", "1.5", false},
    };
    for (const Case& c : cases)
    {
        // A fresh Preferences with no files for each case, so every check below starts from the
        // built-in values.
        Preferences prefs;
        const std::string text = std::string("<audio_engine><") + c.element + ">" + c.text + "</" + c.element +
                                 "></audio_engine>";
        testing::internal::CaptureStderr();
        // The two Prefs temporaries live until the end of the full expression, so data() stays
        // valid during the call, and both strings have the same size. The third argument names the
        // source in messages.
        prefs.readPreferences(Prefs(text).data(), Prefs(text).size(), "memory.conf");
        const std::string message = testing::internal::GetCapturedStderr();
        // Each case sets one element only, so any change among the three values means that element
        // was accepted. For example, buffer 8192 is taken while 8193, zero, negative and
        // overflowing values are refused.
        const bool changed = prefs.m_nBufferSize != 512 || prefs.m_nSampleRate != 44100 || prefs.m_fMetronomeVolume != 0.5f;
        EXPECT_EQ(changed, c.taken) << c.element << " " << c.text;
        if (c.taken)
            EXPECT_EQ(message, "") << c.element << " " << c.text;
        else
            EXPECT_NE(message.find(std::string("memory.conf: ") + c.element), std::string::npos) << message;
    }

    // A grid resolution no division can take is refused the same way.
    Preferences prefs;
    const std::string grid = Prefs("<gui><patternEditorGridResolution>2000000000</patternEditorGridResolution></gui>");
    testing::internal::CaptureStderr();
    prefs.readPreferences(grid.data(), grid.size(), "memory.conf");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("patternEditorGridResolution"), std::string::npos);
    // The refused grid resolution keeps its built-in value of 0.
    EXPECT_EQ(prefs.getPatternEditorGridResolution(), 0);
}

TEST_F(PreferencesTest, AFileEndingInsideAUtf8SequenceIsReadSafely)
{
    // 55 bytes: the parser used to read past the end of such a file.
    const std::string text = std::string("<?xml version=\"1.0\"?>\n<vozozuzu_preferences><lastNews>") + '\xC9';
    ASSERT_EQ(text.size(), 55u);
    WriteUserFile(text);
    testing::internal::CaptureStderr();
    Preferences prefs;
    testing::internal::GetCapturedStderr();
    // Loading must finish, and the incomplete element leaves the buffer size at its built-in
    // value.
    EXPECT_EQ(prefs.m_nBufferSize, 512);
}

TEST_F(PreferencesTest, JackTransportModeAndWindowRecords)
{
    struct Case
    {
        const char* jack;
        Preferences::JackTransportMode expected;
    };
    // Only the exact text NO_JACK_TRANSPORT turns transport off. Unknown text and an absent
    // element both give USE_JACK_TRANSPORT.
    const Case cases[] = {
        {"<jack_transport_mode>NO_JACK_TRANSPORT</jack_transport_mode>", Preferences::NO_JACK_TRANSPORT},
        {"<jack_transport_mode>USE_JACK_TRANSPORT</jack_transport_mode>", Preferences::USE_JACK_TRANSPORT},
        {"<jack_transport_mode>SOMETHING</jack_transport_mode>", Preferences::USE_JACK_TRANSPORT},
        {"", Preferences::USE_JACK_TRANSPORT},
    };
    for (const auto& c : cases)
    {
        WriteUserFile(Prefs(std::string("<audio_engine><jack_driver>") + c.jack + "</jack_driver></audio_engine>"
                            "<gui><ladspaFX_properties4><height>77</height></ladspaFX_properties4>"
                            "<UI_Style><songEditor><textColor>10,20,30</textColor></songEditor>"
                            "<patternEditor><line5Color>1,2</line5Color></patternEditor></UI_Style></gui>"));
        Preferences prefs;
        EXPECT_EQ(prefs.m_nJackTransportMode, c.expected) << c.jack;
        // The digit in ladspaFX_properties4 selects index 4, and the other records keep their zero
        // values.
        EXPECT_EQ(prefs.m_ladspaProperties[4].height, 77);
        EXPECT_EQ(prefs.m_ladspaProperties[0].height, 0);
        const D2Urod::UIStyle& style = *prefs.getDefaultUIStyle();
        EXPECT_EQ(style.m_songEditor_textColor.toStringFmt(), "10,20,30");
        // A colour with two components repeats the last one to fill the third, and a colour the
        // file does not name stays -1,-1,-1.
        EXPECT_EQ(style.m_patternEditor_line5Color.toStringFmt(), "1,2,2");
        EXPECT_EQ(style.m_songEditor_lineColor.toStringFmt(), "-1,-1,-1");
    }
}

TEST_F(PreferencesTest, RecentFilesKeepTheFirstOccurrence)
{
    Preferences prefs;
    // setRecentFiles keeps the first occurrence of each name in its original order.
    prefs.setRecentFiles({"a", "b", "a"});
    EXPECT_EQ(prefs.getRecentFiles(), (std::vector<std::string>{"a", "b"}));
    D2Urod::WindowProperties window;
    window.x = 3;
    prefs.setLadspaProperties(9, window);   // ignored
    // Index 2 is within range, so this record is stored.
    prefs.setLadspaProperties(2, window);
    EXPECT_EQ(prefs.m_ladspaProperties[2].x, 3);
}

TEST_F(PreferencesTest, LadspaSearchPath)
{
    {
        // Empty segments of "a::b:" are skipped. The first platform default folder and
        // /usr/local/lib/ladspa are then appended.
        ScopedEnvironment path("LADSPA_PATH", "a::b:");
        Preferences prefs;
        const std::vector<std::string> expected = {"a", "b", Platform::DefaultLadspaFolders().front(), "/usr/local/lib/ladspa"};
        EXPECT_EQ(prefs.getLadspaPath(), expected);
    }
    {
        // An empty LADSPA_PATH adds nothing of its own, leaving just those two folders.
        ScopedEnvironment path("LADSPA_PATH", "");
        Preferences prefs;
        const std::vector<std::string> expected = {Platform::DefaultLadspaFolders().front(), "/usr/local/lib/ladspa"};
        EXPECT_EQ(prefs.getLadspaPath(), expected);
    }
    {
        // When LADSPA_PATH is unset the platform defaults are used as they stand, and the first of
        // them lies inside the install folder.
        ScopedEnvironment path("LADSPA_PATH", nullptr);
        Preferences prefs;
        EXPECT_EQ(prefs.getLadspaPath(), Platform::DefaultLadspaFolders());
        EXPECT_EQ(prefs.getLadspaPath().front(), fInstall.Path() + "/lib/tandor/ladspa");
    }
}

TEST_F(PreferencesTest, DataPathIsTheFactoryStore)
{
    // The data path is derived from the program folder that the fixture sets to fInstall/bin.
    EXPECT_EQ(D2Urod::DataPath::get_data_path(), fInstall.Path() + "/share/tandor/data");
}

TEST(D2RGBColorTest, FromText)
{
    // One component fills all three, and two repeat the last. Empty text gives zeros, components
    // beyond three are ignored, and a non-numeric component reads as 0 while surrounding spaces
    // are tolerated.
    const std::pair<const char*, const char*> cases[] = {
        {"1,2", "1,2,2"}, {"5", "5,5,5"}, {"", "0,0,0"}, {"1,2,3,4", "1,2,3"}, {" 7, x,9", "7,0,9"}};
    for (const auto& c : cases)
        EXPECT_EQ(D2RGBColor(std::string(c.first)).toStringFmt(), c.second) << c.first;
    // A default-constructed colour is unset, with -1 in every component.
    EXPECT_EQ(D2RGBColor().toStringFmt(), "-1,-1,-1");
}
