// Opening plug-in libraries, listing their plug-ins and running one instance.
#include "EffectsTestSupport.h"
#include "TestPluginCounters.h"
#include "TempHome.h"

#include "engine/effects/ADynamicLibrary.h"
#include "engine/effects/Effects.h"
#include "engine/effects/LadspaControlPort.h"
#include "engine/effects/LadspaFX.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>

using D2Urod::Effects;
using D2Urod::LadspaControlPort;
using D2Urod::LadspaFX;
using D2Urod::LadspaFXInfo;
using EffectsTest::LoadedPluginCounters;
using EffectsTest::TestPluginPath;

namespace fs = std::filesystem;

namespace
{
    // Returns the first input control port with that name, or null when none matches.
    LadspaControlPort* Port(LadspaFX& fx, const std::string& name)
    {
        for (LadspaControlPort* port : fx.inputControlPorts)
        {
            if (port->sName == name)
                return port;
        }
        return nullptr;
    }

    // A copy of the test plug-in library under a name and mode of the test's choosing.
    std::string CopyPlugin(const TestSupport::TempFolder& folder, const std::string& name, fs::perms mode)
    {
        // Overwriting lets a test copy to a name that already exists; the mode is set after the
        // copy, so it is not inherited from the source.
        const std::string path = folder / name;
        fs::copy_file(TestPluginPath(), path, fs::copy_options::overwrite_existing);
        fs::permissions(path, mode);
        return path;
    }

    // Only the owner may write; the cases add a group or others write bit to this mode.
    const fs::perms kOwnerOnly = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                                 | fs::perms::others_read | fs::perms::others_exec;
}

// Each path is judged three ways that must agree: IsLoadable, resolving a symbol through
// ADynamicLibrary, and LadspaFX::load.
TEST(ADynamicLibraryTest, LoadsOnlyRegularSoFilesNobodyElseMayWrite)
{
    TestSupport::TempFolder folder;
    struct Case
    {
        std::string path;
        bool loadable;
        const char* what;
    };
    // The folder named like a library and the link are made before the cases, which refer to them
    // by path.
    fs::create_directory(folder / "folder.so");
    fs::create_symlink(TestPluginPath(), folder / "link.so");
    const Case cases[] = {
        {CopyPlugin(folder, "good.so", kOwnerOnly), true, "a plain copy"},
        {CopyPlugin(folder, "group.so", kOwnerOnly | fs::perms::group_write), false, "group-writable"},
        {CopyPlugin(folder, "others.so", kOwnerOnly | fs::perms::others_write), false, "writable by others"},
        {CopyPlugin(folder, "backup.so.bak", kOwnerOnly), false, "a name not ending in .so"},
        {CopyPlugin(folder, "noext", kOwnerOnly), false, "no extension"},
        {folder / "folder.so", false, "a folder"},
        {folder / "missing.so", false, "a missing file"},
        {folder / "link.so", true, "a link to a good library"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        std::string reason;
        // On a mismatch the reason given by IsLoadable is printed.
        EXPECT_EQ(ADynamicLibrary::IsLoadable(test.path, &reason), test.loadable) << reason;
        ADynamicLibrary library(test.path);
        EXPECT_EQ(library.resolve("ladspa_descriptor") != nullptr, test.loadable);
        std::unique_ptr<LadspaFX> fx(LadspaFX::load(test.path, "test_stereo", 44100));
        EXPECT_EQ(fx != nullptr, test.loadable);
    }
    EXPECT_STREQ(ADynamicLibrary::Extension(), ".so");
}

// Both copies have the same file name in different folders, and each must still load as a library
// of its own.
TEST(ADynamicLibraryTest, TwoCopiesOfALibraryKeepTheirOwnSymbols)
{
    TestSupport::TempFolder first, second;
    const std::string a = CopyPlugin(first, "plugins.so", kOwnerOnly);
    const std::string b = CopyPlugin(second, "plugins.so", kOwnerOnly);
    std::unique_ptr<LadspaFX> fxA(LadspaFX::load(a, "test_mono", 44100));
    std::unique_ptr<LadspaFX> fxB(LadspaFX::load(b, "test_mono", 44100));
    ASSERT_NE(fxA, nullptr);
    ASSERT_NE(fxB, nullptr);
    // test_mono has one channel each way, so only the left pointers are given.
    float in[4] = {1, 2, 3, 4}, out[4] = {};
    fxB->connectAudioPorts(in, nullptr, out, nullptr);
    fxB->activate();
    fxB->processFX(4);
    // The second copy's code counts in its own data, not in the first copy's.
    EXPECT_EQ(LoadedPluginCounters(b)[1].run, 1);
    EXPECT_EQ(LoadedPluginCounters(a)[1].run, 0);
}

TEST(ADynamicLibraryTest, AMissingSymbolIsNull)
{
    ADynamicLibrary library(TestPluginPath());
    EXPECT_EQ(library.resolve("no_such_symbol"), nullptr);
    EXPECT_NE(library.resolve("ladspa_descriptor"), nullptr);
}

TEST(LadspaFXTest, ControlPortsTakeBoundsAndStartingValuesFromTheHints)
{
    // The rate of 48000 is what puts the upper bound of "Rate" at 24000, half the rate.
    std::unique_ptr<LadspaFX> fx(LadspaFX::load(TestPluginPath(), "test_stereo", 48000));
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->getPluginName(), "Test Stereo Gain");
    EXPECT_EQ(fx->getPluginLabel(), "test_stereo");
    EXPECT_EQ(fx->getSampleRate(), 48000);
    EXPECT_EQ(fx->getInputControlCount(), 8);
    EXPECT_EQ(fx->getOutputControlCount(), 1);
    EXPECT_EQ(fx->getInputAudioCount(), 2);
    EXPECT_EQ(fx->getOutputAudioCount(), 2);

    struct Expected
    {
        const char* name;
        float lower;
        float upper;
        float value;
        bool toggle;
        bool integer;
    };
    // "Integer" starts at 22.75 and "Hundred" at 100 outside its 0 … 1 bounds, so starting values
    // are neither rounded nor clamped.
    const Expected expected[] = {
        {"Middle", -12.0f, 12.0f, 0.0f, false, false},
        {"Low", -12.0f, 12.0f, -6.0f, false, false},
        {"Toggle", 0.0f, 1.0f, 1.0f, true, true},            // bounds 0 … 10 give way to 0 … 1
        {"Integer", 1.0f, 30.0f, 22.75f, false, true},
        {"Rate", 0.0f, 24000.0f, 440.0f, false, false},      // a fraction of the rate, in hertz
        {"Unbounded", 0.0f, 1.0f, 0.0f, false, false},
        {"Hundred", 0.0f, 1.0f, 100.0f, false, false},
        {"Gain", 0.0f, 4.0f, 1.0f, false, false},
    };
    // The ports come in declaration order, so entry i also has port index i.
    ASSERT_EQ(fx->inputControlPorts.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        const LadspaControlPort* port = fx->inputControlPorts[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(port->sName, expected[i].name);
        EXPECT_EQ(port->m_nPortIndex, i);
        EXPECT_FLOAT_EQ(port->fLowerBound, expected[i].lower);
        EXPECT_FLOAT_EQ(port->fUpperBound, expected[i].upper);
        EXPECT_FLOAT_EQ(port->fControlValue, expected[i].value);
        EXPECT_EQ(port->isToggle, expected[i].toggle);
        EXPECT_EQ(port->m_bIsInteger, expected[i].integer);
        EXPECT_FALSE(port->m_bExposed);
        EXPECT_FALSE(port->m_bInverted);
        EXPECT_FALSE(port->m_bTempoSyncable);
        EXPECT_EQ(port->m_fBias, 0.0f);
    }
    // The output "Meter" has bounds −1 … 5 from its hints.
    ASSERT_EQ(fx->outputControlPorts.size(), 1u);
    EXPECT_EQ(fx->outputControlPorts[0]->sName, "Meter");
    EXPECT_EQ(fx->outputControlPorts[0]->fLowerBound, -1.0f);
    EXPECT_EQ(fx->outputControlPorts[0]->fUpperBound, 5.0f);
}

TEST(LadspaFXTest, AnUnknownLabelOrLibraryGivesNothing)
{
    // A label not in the library and a file that does not exist both give null.
    EXPECT_EQ(LadspaFX::load(TestPluginPath(), "no_such_label", 44100), nullptr);
    EXPECT_EQ(LadspaFX::load("/nonexistent/plugin.so", "test_stereo", 44100), nullptr);
}

TEST(LadspaFXTest, RunsOverTheConnectedBuffersWithRunOrRunAdding)
{
    const std::string path = TestPluginPath();
    std::unique_ptr<LadspaFX> fx(LadspaFX::load(path, "test_stereo", 44100));
    ASSERT_NE(fx, nullptr);
    TestPluginCounters* counters = LoadedPluginCounters(path);
    ASSERT_NE(counters, nullptr);
    EXPECT_TRUE(fx->HasRunAdding());
    // Loading already sets the run-adding gain to 1 and passes the rate to the plug-in.
    EXPECT_EQ(counters[0].lastRunAddingGain, 1.0f);
    EXPECT_EQ(counters[0].lastSampleRate, 44100u);
    // With gain 2, run writes 2 × input: inL[3] = 4 gives 8, and inR[0] = −1 gives −2; the meter
    // reports the gain.
    Port(*fx, "Gain")->fControlValue = 2.0f;

    float inL[4] = {1, 2, 3, 4}, inR[4] = {-1, -2, -3, -4};
    float outL[4] = {10, 10, 10, 10}, outR[4] = {20, 20, 20, 20};
    fx->connectAudioPorts(inL, inR, outL, outR);
    fx->activate();
    fx->processFX(4);
    EXPECT_EQ(outL[3], 8.0f) << "run overwrites";
    EXPECT_EQ(outR[0], -2.0f);
    EXPECT_EQ(fx->outputControlPorts[0]->fControlValue, 2.0f) << "output ports are written";

    // Run adding adds onto what is in the output: outL[3] goes from 8 to 8 + 8 = 16, and outR[0]
    // from −2 to −4.
    fx->UseRunAdding();
    EXPECT_TRUE(fx->IsUsingRunAdding());
    fx->processFX(4);
    EXPECT_EQ(outL[3], 16.0f) << "run adding adds";
    EXPECT_EQ(outR[0], -4.0f);

    const int runs = counters[0].run;
    // Zero frames must not call the plug-in at all.
    fx->processFX(0);
    EXPECT_EQ(counters[0].run, runs);
}

TEST(LadspaFXTest, WithoutRunAddingUseRunAddingChangesNothing)
{
    std::unique_ptr<LadspaFX> fx(LadspaFX::load(TestPluginPath(), "test_mono", 44100));
    ASSERT_NE(fx, nullptr);
    EXPECT_FALSE(fx->HasRunAdding());
    fx->UseRunAdding();
    EXPECT_FALSE(fx->IsUsingRunAdding());
    float in[2] = {1, 2}, out[2] = {5, 5};
    fx->connectAudioPorts(in, nullptr, out, nullptr);
    fx->activate();
    fx->processFX(2);
    // Plain run with the default gain of 1 overwrites the 5 with the input 2.
    EXPECT_EQ(out[1], 2.0f);
}

TEST(LadspaFXTest, ActivationPairsUpAndDestructionCleansUp)
{
    const std::string path = TestPluginPath();
    {
        // The probe opens the library so its counters can be found; the assertion below needs the
        // library to stay loaded after the probe is gone.
        std::unique_ptr<LadspaFX> probe(LadspaFX::load(path, "test_stereo", 44100));
    }
    TestPluginCounters* counters = LoadedPluginCounters(path);
    ASSERT_NE(counters, nullptr);
    // The counts are copied so the checks below measure only this block's calls.
    const TestPluginCounters before = counters[0];
    {
        std::unique_ptr<LadspaFX> fx(LadspaFX::load(path, "test_stereo", 44100));
        float buffer[8] = {};
        fx->connectAudioPorts(buffer, buffer, buffer, buffer);
        fx->processFX(8);
        // processFX before activate leaves the run count alone.
        EXPECT_EQ(counters[0].run, before.run) << "never run before it is activated";
        fx->activate();
        fx->activate();
        fx->deactivate();
        fx->deactivate();
        // Trace: activate (1), repeated activate (no call), deactivate (1), repeated deactivate
        // (no call), activate (2); destruction then deactivates the active instance (2) and cleans
        // up once.
        fx->activate();
    }
    EXPECT_EQ(counters[0].activate - before.activate, 2);
    EXPECT_EQ(counters[0].deactivate - before.deactivate, 2);
    EXPECT_EQ(counters[0].cleanup - before.cleanup, 1);

    // A plug-in without deactivate is still cleaned up.
    const int monoCleanups = counters[1].cleanup;
    {
        std::unique_ptr<LadspaFX> fx(LadspaFX::load(path, "test_mono", 44100));
        fx->activate();
    }
    // test_mono has no deactivate, yet destruction still calls cleanup once.
    EXPECT_EQ(counters[1].cleanup, monoCleanups + 1);
}

TEST(LadspaFXTest, VolumeStaysWithinZeroAndTwo)
{
    std::unique_ptr<LadspaFX> fx(LadspaFX::load(TestPluginPath(), "test_mono", 44100));
    ASSERT_NE(fx, nullptr);
    // A fresh instance has volume 1 and starts disabled.
    EXPECT_EQ(fx->getVolume(), 1.0f);
    EXPECT_FALSE(fx->isEnabled());
    // Volume is clamped to 0 … 2: 3.5 is stored as 2, −1 as 0, and 0.7 as given.
    for (const auto& [set, stored] : {std::pair{3.5f, 2.0f}, {-1.0f, 0.0f}, {0.7f, 0.7f}})
    {
        fx->setVolume(set);
        EXPECT_EQ(fx->getVolume(), stored) << set;
    }
}

TEST(LadspaFXTest, AnInstanceWithAnUnconnectedAudioPortDoesNotRun)
{
    std::unique_ptr<LadspaFX> fx(LadspaFX::load(TestPluginPath(), "test_stereo", 44100));
    ASSERT_NE(fx, nullptr);
    float left[4] = {1, 1, 1, 1};
    // A stereo plug-in is given only its left channels.
    fx->connectAudioPorts(left, nullptr, left, nullptr);
    fx->activate();
    fx->processFX(4);   // a stereo plug-in given one channel would write through null
    EXPECT_EQ(left[0], 1.0f);
}

class PluginScanTest : public ::testing::Test
{
protected:
    // Plug-in files go in one folder, and the program folder stays empty so that its default
    // plug-in folders add nothing.
    TestSupport::TempFolder fPlugins;
    TestSupport::TempFolder fEmptyProgramFolder;
};

TEST_F(PluginScanTest, ListsOneAndTwoChannelPluginsOfLoadableFilesOnly)
{
    CopyPlugin(fPlugins, "plugins.so", kOwnerOnly);
    CopyPlugin(fPlugins, "backup.so.bak", kOwnerOnly);
    CopyPlugin(fPlugins, "shared.so", kOwnerOnly | fs::perms::group_write);
    fs::create_directory(fPlugins / "folder.so");
    // A folder given with a trailing slash gives paths with "//", which load the same.
    EffectsTest::PluginFolders folders(fEmptyProgramFolder.Path(), fPlugins.Path() + "/");

    // The first call scans, because PluginFolders dropped the effects; only plugins.so counts,
    // while the .bak file, the group-writable copy and the folder are skipped.
    const std::vector<LadspaFXInfo>& list = Effects::getInstance()->getPluginList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].m_sLabel, "test_stereo");
    EXPECT_EQ(list[0].m_sName, "Test Stereo Gain");
    EXPECT_EQ(list[0].m_sID, "9001");
    EXPECT_EQ(list[0].m_sMaker, "Tests");
    EXPECT_EQ(list[0].m_sCopyright, "None");
    // The trailing slash carries into the path as "//", and load still accepts it.
    EXPECT_EQ(list[0].m_sFilename, fPlugins.Path() + "//plugins.so");
    EXPECT_EQ(list[0].m_nICPorts, 8);
    EXPECT_EQ(list[0].m_nOCPorts, 1);
    EXPECT_EQ(list[0].m_nIAPorts, 2);
    EXPECT_EQ(list[0].m_nOAPorts, 2);
    EXPECT_EQ(list[1].m_sLabel, "test_mono");
    // Both plug-ins come from the same file, stereo listed first.
    EXPECT_EQ(list[1].m_sFilename, list[0].m_sFilename);

    std::unique_ptr<LadspaFX> fx(LadspaFX::load(list[0].m_sFilename, list[0].m_sLabel, 44100));
    EXPECT_NE(fx, nullptr);
}

TEST_F(PluginScanTest, AnEmptyListIsScannedAgainOnTheNextCall)
{
    EffectsTest::PluginFolders folders(fEmptyProgramFolder.Path(), fPlugins.Path());
    Effects* effects = Effects::getInstance();
    // The scan finds nothing, and an empty result is not kept.
    EXPECT_TRUE(effects->getPluginList().empty());
    CopyPlugin(fPlugins, "late.so", kOwnerOnly);
    // The file added after the first call is found because the empty list is scanned again.
    EXPECT_EQ(effects->getPluginList().size(), 2u);
    // Once filled the list is kept.
    fs::remove(fPlugins / "late.so");
    // Once the list is filled it is kept, so removing the file does not shrink it.
    EXPECT_EQ(effects->getPluginList().size(), 2u);
}
