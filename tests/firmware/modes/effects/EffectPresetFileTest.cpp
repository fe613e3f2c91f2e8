// The effect preset file: names, round trips, messages and defaults, the blank presets and
// files that are not what they should be, in temporary stores over the scripted effect manager.

#include "FakeEffectManager.h"

#include "../../storage/StoreFixture.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/modes/effects/AEffectPreset.h"
#include "firmware/modes/effects/AEffectPresetFile.h"
#include "firmware/modes/effects/AEffectPresetPropertyHandler.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
    using EffectsModeTest::FakeEffectManager;

    std::string ReadFile(const std::string& path)
    {
        // The file is read in binary mode so the exact-layout tests compare newlines byte for
        // byte.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void WriteFile(const std::string& path, const std::string& text)
    {
        StoreTest::Touch(path, text);
    }

    // Each case keeps the port name's length: space, parentheses, brackets, percent, slash and
    // hyphen each become one underscore, while letters, digits and the dot stay. For example,
    // "Feedback [%]" gives "Feedback" plus four underscores. "Delay (ms)" and "Delay [ms]" both
    // give "Delay__ms_", so a file element cannot tell those two ports apart.
    TEST(EffectPresetFileNames, PortNamesBecomeElementNamesOneForOne)
    {
        const struct
        {
            const char* port;
            const char* element;
        } cases[] = {{"Delay (ms)", "Delay__ms_"}, {"Delay [ms]", "Delay__ms_"},  {"Feedback [%]", "Feedback____"},
                     {"Freq 1", "Freq_1"},         {"L/R-Mix", "L_R_Mix"},         {"Gain.dB", "Gain.dB"},
                     {"Size", "Size"},             {"Sync", "Sync"}};
        for (const auto& c : cases)
            EXPECT_EQ(c.element, AEffectPresetFile::XmlNameOf(c.port)) << c.port;
    }

    class EffectPresetFileTest : public StoreTest::StoreFixture
    {
    protected:
        void SetUp() override
        {
            // The fixture must come up first so that Manager() exists before it is installed as
            // the global file manager through which AHardwareFile paths resolve into the temporary
            // stores.
            StoreFixture::SetUp();
            AHardwareFileManager::Install(&Manager());
        }
        void TearDown() override
        {
            // Uninstalling before the fixture tears down its stores keeps the global manager from
            // pointing at a destroyed one between tests.
            AHardwareFileManager::Install(nullptr);
            StoreFixture::TearDown();
        }

        AHardwareFile UserPreset(const std::string& bus, const std::string& name)
        {
            // Preset files live in the user store at "effects/<bus>/<name>.tnep", so the bus name
            // is also the folder name.
            return AHardwareFile("effects/" + bus + "/" + name + ".tnep", User());
        }
        std::string UserFile(const AHardwareFile& file) { return file.GetAbsolutePathWithoutCreating(); }

        // A preset file of the delay bus with the given body inside "EffectPreset".
        AHardwareFile DelayFile(const std::string& body)
        {
            // Every call writes the same "Written" file, so a second call overwrites the first
            // body.
            const AHardwareFile file = UserPreset("delay", "Written");
            WriteFile(UserFile(file), "<EffectPreset>" + body + "</EffectPreset>");
            return file;
        }

        // Loads a file, the output it printed into `output`.
        bool Load(AEffectPreset& preset, const AHardwareFile& file, std::string& output)
        {
            // Capture has to wrap Load itself, because parse messages such as a missing version go
            // to standard output; they must be collected even when Load fails.
            testing::internal::CaptureStdout();
            const bool loaded = preset.Load(file);
            output = testing::internal::GetCapturedStdout();
            return loaded;
        }

        // This is a fresh scripted manager for each test. Its port values are what presets cache
        // on save and what they change on load, so tests set and read ports here.
        FakeEffectManager fBuses;
    };

    TEST_F(EffectPresetFileTest, ASavedPresetLoadsBackIntoThePorts)
    {
        AEffectPreset preset(UserPreset("delay", "Slap"));
        preset.SetEffectBusName("delay");
        preset.AddEffect("Echo");
        // Saving caches 125.5, and the port is then moved to 900 before loading, so the load is
        // only seen to work if the port comes back to 125.5.
        fBuses.SetPortValue(FakeEffectManager::kDelay, "Delay [ms]", 125.5f);
        preset.CacheProperties();
        ASSERT_TRUE(preset.Save());
        EXPECT_FALSE(preset.IsDirty());

        fBuses.SetPortValue(FakeEffectManager::kDelay, "Delay [ms]", 900);
        AEffectPreset loaded(UserPreset("delay", "Slap"));
        ASSERT_TRUE(loaded.Load());
        EXPECT_FALSE(loaded.IsDirty());
        EXPECT_FLOAT_EQ(125.5f, fBuses.PortValue(FakeEffectManager::kDelay, "Delay [ms]"));
        // The loaded preset takes its name from the file name, "Slap".
        EXPECT_EQ("Slap", loaded.Name());

        // WriteState only emits cached values, so the loaded preset must cache its ports before
        // its state can match the saved preset element for element.
        loaded.CacheProperties();
        TiXmlElement first("EffectPreset");
        TiXmlElement second("EffectPreset");
        AEffectPresetFile::WriteState(&preset, first);
        AEffectPresetFile::WriteState(&loaded, second);
        TiXmlPrinter a;
        TiXmlPrinter b;
        first.Accept(&a);
        second.Accept(&b);
        EXPECT_EQ(std::string(a.CStr()), std::string(b.CStr()));
    }

    TEST_F(EffectPresetFileTest, TheFileHoldsTheDocumentedElements)
    {
        AEffectPreset preset(UserPreset("delay", "Layout"));
        preset.SetEffectBusName("delay");
        preset.AddEffect("Echo");
        preset.CacheProperties();
        ASSERT_TRUE(preset.Save());
        // The layout is fixed: four-space indents, this element order and a final newline. Delay
        // 500, Sync 0 and Feedback 50 are the fake's starting port values cached above.
        EXPECT_EQ("<EffectPreset>\n"
                  "    <Name>Layout</Name>\n"
                  "    <Version>1</Version>\n"
                  "    <Notes>Created with the Tandor</Notes>\n"
                  "    <writable>true</writable>\n"
                  "    <EffectBus>delay</EffectBus>\n"
                  "    <EffectList>\n"
                  "        <Effect>\n"
                  "            <Name>Echo</Name>\n"
                  "            <Delay__ms_>500</Delay__ms_>\n"
                  "            <Sync>0</Sync>\n"
                  "            <Feedback____>50</Feedback____>\n"
                  "        </Effect>\n"
                  "    </EffectList>\n"
                  "</EffectPreset>\n",
                  ReadFile(UserFile(preset.Path())));
    }

    TEST_F(EffectPresetFileTest, ValuesNeverCachedAreLeftOutAndLeaveThePortsAlone)
    {
        AEffectPreset preset(UserPreset("delay", "Uncached"));
        preset.AddEffect("Echo");
        // No CacheProperties call is made here, so the preset saves without any port values.
        ASSERT_TRUE(preset.Save());
        const std::string text = ReadFile(UserFile(preset.Path()));
        // Neither an uncached marker nor the Delay element reaches the file.
        EXPECT_EQ(std::string::npos, text.find("-1"));
        EXPECT_EQ(std::string::npos, text.find("Delay__ms_"));
        fBuses.SetPortValue(FakeEffectManager::kDelay, "Feedback [%]", 20);
        AEffectPreset loaded(preset.Path());
        ASSERT_TRUE(loaded.Load());
        // Because the file has no Feedback element, loading leaves the port at the 20 set just
        // before.
        EXPECT_FLOAT_EQ(20.0f, fBuses.PortValue(FakeEffectManager::kDelay, "Feedback [%]"));
    }

    TEST_F(EffectPresetFileTest, ValuesReadAreKeptWithinThePortsLimits)
    {
        AEffectPreset preset;
        std::string output;
        ASSERT_TRUE(Load(preset,
                         DelayFile("<Version>1</Version><EffectList><Effect><Name>Echo</Name>"
                                   "<Delay__ms_>-1</Delay__ms_><Feedback____>1e9</Feedback____></Effect></EffectList>"),
                         output));
        // -1 is raised to the port's lower limit 0, and 1e9 is lowered to its upper limit 100.
        // Clamping still counts as a successful load.
        EXPECT_FLOAT_EQ(0.0f, fBuses.PortValue(FakeEffectManager::kDelay, "Delay [ms]"));
        EXPECT_FLOAT_EQ(100.0f, fBuses.PortValue(FakeEffectManager::kDelay, "Feedback [%]"));

        // A value that is no number leaves its port as a missing one does.
        fBuses.SetPortValue(FakeEffectManager::kDelay, "Delay [ms]", 321);
        fBuses.SetPortValue(FakeEffectManager::kDelay, "Feedback [%]", 20);
        ASSERT_TRUE(Load(preset,
                         DelayFile("<Version>1</Version><EffectList><Effect><Name>Echo</Name>"
                                   "<Delay__ms_>loud</Delay__ms_><Feedback____>nan</Feedback____></Effect></EffectList>"),
                         output));
        // "loud" and "nan" are both rejected, so the ports keep 321 and 20 and Load still returns
        // true.
        EXPECT_FLOAT_EQ(321.0f, fBuses.PortValue(FakeEffectManager::kDelay, "Delay [ms]"));
        EXPECT_FLOAT_EQ(20.0f, fBuses.PortValue(FakeEffectManager::kDelay, "Feedback [%]"));
    }

    TEST_F(EffectPresetFileTest, VersionsAndDefaults)
    {
        const struct
        {
            const char* body;
            const char* output;
            bool writable;
            const char* bus;
        } cases[] = {
            {"<Version>1</Version><EffectBus>delay</EffectBus>", "", true, "delay"},
            {"<EffectBus>delay</EffectBus>", "no effectPreset version specified\n", true, "delay"},
            {"<Version>2</Version>",
             "The current version for preset files is 1, but the loaded preset file has version number 2\n", true,
             "unknown"},
            {"<Version>new</Version><writable>yes</writable>", "no effectPreset version specified\n", false, "unknown"},
            {"<Version>1</Version><writable>false</writable>", "", false, "unknown"},
            {"<Version>1</Version><writable>true</writable>", "", true, "unknown"},
        };
        for (const auto& c : cases)
        {
            AEffectPreset preset;
            std::string output;
            // Each case overwrites the same "Written" file and loads it into a new preset.
            ASSERT_TRUE(Load(preset, DelayFile(c.body), output)) << c.body;
            EXPECT_EQ(c.output, output) << c.body;
            EXPECT_EQ(c.writable, preset.Writable()) << c.body;
            EXPECT_EQ(c.bus, preset.EffectBusName()) << c.body;
        }
    }

    TEST_F(EffectPresetFileTest, EveryChildOfTheListAfterTheFirstEffectIsAnEffect)
    {
        AEffectPreset preset;
        std::string output;
        // Children before the first Effect, such as Other, are skipped. Every later sibling counts
        // as an effect whatever its tag, so Foo supplies "Verb" and its Size reaches the reverb
        // port. An Effect without a Name is listed as "err".
        ASSERT_TRUE(Load(preset,
                         DelayFile("<Version>1</Version><EffectList><Other/><Effect><Name>Echo</Name></Effect>"
                                   "<Foo><Name>Verb</Name><Size>0.25</Size></Foo><Effect/></EffectList>"),
                         output));
        EXPECT_EQ((std::vector<std::string>{"Echo", "Verb", "err"}),
                  std::vector<std::string>(preset.EffectNamesBegin(), preset.EffectNamesEnd()));
        EXPECT_FLOAT_EQ(0.25f, fBuses.PortValue(FakeEffectManager::kReverb, "Size"));
    }

    TEST_F(EffectPresetFileTest, AFreakFileRunsItsEffectBeforeSettingItsPorts)
    {
        AEffectPreset preset;
        std::string output;
        ASSERT_TRUE(Load(preset,
                         DelayFile("<Version>1</Version><EffectBus>freak</EffectBus><EffectList><Effect>"
                                   "<Name>Crush</Name><Bits>12</Bits></Effect></EffectList>"),
                         output));
        // On the freak bus the named effect is selected first, so its Bits port exists when the
        // value 12 is written to it.
        EXPECT_EQ("Crush", fBuses.SelectedFreakEffect());
        EXPECT_FLOAT_EQ(12.0f, fBuses.PortValue(FakeEffectManager::kFreak, "Bits"));
        // The count of three properties is what this freak preset is expected to expose after
        // loading.
        EXPECT_EQ(3, preset.PropertiesSize());
    }

    TEST_F(EffectPresetFileTest, FilesThatCannotBeReadLoadNothing)
    {
        const std::string folder = UserPath() + "/effects/delay/";
        WriteFile(folder + "Broken.tnep", "<EffectPreset><Version>1</Version>");
        WriteFile(folder + "Other.tnep", "<Preset><Version>1</Version><EffectList/></Preset>");
        fBuses.SetPortValue(FakeEffectManager::kDelay, "Delay [ms]", 321);

        AEffectPreset missing;
        std::string output;
        // A missing file fails silently and the preset's path stays the default AHardwareFile, so
        // a failed load does not adopt the file it was given.
        EXPECT_FALSE(Load(missing, UserPreset("delay", "Missing"), output));
        EXPECT_EQ("", output);
        EXPECT_EQ(AHardwareFile(), missing.Path());

        AEffectPreset broken(UserPreset("delay", "Kept"));
        // Unclosed XML fails the load and leaves the preset's earlier name and clean state
        // untouched.
        EXPECT_FALSE(Load(broken, UserPreset("delay", "Broken"), output));
        EXPECT_EQ("Kept", broken.Name());
        EXPECT_FALSE(broken.IsDirty());

        // Nested far deeper than any preset: refused before the parser's recursion meets it.
        std::string deep = "<EffectPreset><Version>1</Version>";
        // 200000 unclosed levels must be rejected as a failed load, keeping the earlier name,
        // rather than being handed to the recursive parser.
        for (int i = 0; i < 200000; ++i)
            deep += "<EffectList>";
        WriteFile(folder + "Deep.tnep", deep);
        AEffectPreset deepKept(UserPreset("delay", "Kept"));
        EXPECT_FALSE(Load(deepKept, UserPreset("delay", "Deep"), output));
        EXPECT_EQ("Kept", deepKept.Name());

        AEffectPreset other;
        // The root element's name is not checked. A "Preset" root still loads, the name comes from
        // the file name, there are no effects, and the delay port keeps 321.
        EXPECT_TRUE(Load(other, UserPreset("delay", "Other"), output));
        EXPECT_EQ("Other", other.Name());
        EXPECT_EQ(0, other.EffectNamesSize());
        EXPECT_FLOAT_EQ(321.0f, fBuses.PortValue(FakeEffectManager::kDelay, "Delay [ms]"));
    }

    TEST_F(EffectPresetFileTest, ReadOnlyPresetsAndTheFactoryStoreAreNeverWritten)
    {
        AEffectPreset readOnly(UserPreset("delay", "Locked"));
        readOnly.SetWritable(false);
        // A preset marked read-only refuses to save and creates no file.
        EXPECT_FALSE(readOnly.Save());
        EXPECT_FALSE(UserPreset("delay", "Locked").Exists());

        AEffectPreset factory(AHardwareFile("effects/delay/Factory.tnep", FactoryStore()));
        EXPECT_FALSE(factory.Save());
        EXPECT_FALSE(AHardwareFile("effects/delay/Factory.tnep", FactoryStore()).Exists());
        // Nothing is written into the factory store, whether by Save or by creating a blank
        // preset.
        AEffectPresetFile::CreateNewPresetFile(AHardwareFile("effects/delay/New.tnep", FactoryStore()), "delay");
        EXPECT_FALSE(AHardwareFile("effects/delay/New.tnep", FactoryStore()).Exists());
    }

    TEST_F(EffectPresetFileTest, TheBlankPresetsAreTheShippedOnes)
    {
        for (const char* bus : {"compEq", "delay", "freak", "reverb"})
        {
            const AHardwareFile file = UserPreset(bus, "NewEffectPreset");
            AEffectPresetFile::CreateNewPresetFile(file, bus);
            const std::string written = ReadFile(UserFile(file));
            // Each blank preset must match the shipped factory file byte for byte. Each starts
            // with a newline and holds exactly two newlines in total.
            EXPECT_EQ(ReadFile(std::string(TANDOR_SOURCE_FACTORY_DIR) + "/effects/" + bus + "/NewEffectPreset.tnep"),
                      written)
                << bus;
            EXPECT_EQ('\n', written.front());
            EXPECT_EQ(2, std::count(written.begin(), written.end(), '\n')) << bus;
        }
        const AHardwareFile other = UserPreset("other", "NewEffectPreset");
        // The bus name is matched case-sensitively: "Delay" is no known bus, so the file is
        // created but left empty.
        AEffectPresetFile::CreateNewPresetFile(other, "Delay");
        EXPECT_TRUE(other.Exists());
        EXPECT_EQ("", ReadFile(UserFile(other)));
    }

    TEST_F(EffectPresetFileTest, TheBlankPresetsReadBackReadOnlyWithTheirValues)
    {
        const struct
        {
            const char* bus;
            const char* busRead;
            int slot;
            const char* port;
            float value;
        } cases[] = {{"delay", "delay", FakeEffectManager::kDelay, "Delay [ms]", 500},
                     {"reverb", "unknown", FakeEffectManager::kReverb, "Size", 0.654171f},
                     {"compEq", "compEq", FakeEffectManager::kCompressor, "Input Gain", 8}};
        // Each slot is scripted with the effect and ports that its blank file names, so that
        // loading the blank file finds ports to set.
        fBuses.Script(FakeEffectManager::kDelay, "TAP Stereo Echo", {{"Delay [ms]", 0, 2000, 1}, {"Feedback [%]", 0, 100, 1}});
        fBuses.Script(FakeEffectManager::kReverb, "Freeverb (Version 3)", {{"Size", 0, 1, 0}, {"Damping", 0, 1, 0}});
        fBuses.Script(FakeEffectManager::kCompressor, "Foo Lookahead Limiter", {{"Input Gain", -10, 20, 0}});
        for (const auto& c : cases)
        {
            const AHardwareFile file = UserPreset(c.bus, "Blank");
            AEffectPresetFile::CreateNewPresetFile(file, c.bus);
            AEffectPreset preset;
            ASSERT_TRUE(preset.Load(file)) << c.bus;
            // Blank presets load as read-only. The reverb blank reads back its bus as "unknown",
            // and each port takes the blank file's value: 500, 0.654171 or 8.
            EXPECT_FALSE(preset.Writable()) << c.bus;
            EXPECT_EQ(c.busRead, preset.EffectBusName()) << c.bus;
            EXPECT_FLOAT_EQ(c.value, fBuses.PortValue(c.slot, c.port)) << c.bus;
        }
    }
}
