// The factory's patterns, effect presets and songs as the staged store holds them: each loads
// without a word on the console and saves back to an equal tree, every kit, pattern and preset
// it names is there, every preset runs on its own bus with every value inside its port's
// range, and the files are exactly what the writers make of the demo content.

#include "DemoPatterns.h"
#include "DemoPresets.h"
#include "DemoWriting.h"
#include "EffectsTestSupport.h"
#include "FirmwareServicesDouble.h"
#include "TempHome.h"

#include "base/xml/XmlFile.h"
#include "engine/core/engine/AudioEngine.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/core/facade/Core.h"
#include "engine/effects/AEffectManager.h"
#include "engine/effects/AEffectProperty.h"
#include "engine/model/Instrument.h"
#include "engine/model/Note.h"
#include "engine/sampler/Sampler.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/core/events/AFirmwareEvent.h"
#include "firmware/core/events/AFirmwareServices.h"
#include "firmware/modes/effects/AEffectPreset.h"
#include "firmware/modes/effects/AEffectPresetFile.h"
#include "firmware/modes/effects/AEffectPresetPropertyHandler.h"
#include "firmware/modes/effects/AEffectsModeController.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/model/pattern/file/APatternFile.h"
#include "firmware/modes/model/pattern/APattern.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace
{
    // The four buses, listed in sorted name order; tests that cover every bus walk this list.
    const char* const kBuses[] = {"compEq", "delay", "freak", "reverb"};
    // The filesystem id a song's closing end entry carries instead of a real store's id.
    const char* const kInvalidFilesystemId = "7f86706b-fb8e-4b47-aba0-7648193f22b7";

    // The staged factory store, a user store in a temporary folder and the plug-ins the
    // program finds beside itself.
    class FactoryContent : public ::testing::Test
    {
    protected:
        // Plug-in mode goes off and the settings are installed before the file manager is made;
        // the user store is moved into the temporary root, so copies the tests save land there.
        void SetUp() override
        {
            fServices.fWaitScreensOpen = false;
            Core::DisablePluginMode();
            ASystemSettings::Install(&fSettings);
            fManager = std::make_unique<AHardwareFileManager>();
            fManager->SetUserDataPath(fRoot / "user");
        }
        // Torn down in reverse: the manager goes before the settings are uninstalled.
        void TearDown() override
        {
            fManager.reset();
            ASystemSettings::Install(nullptr);
        }

        AFilesystem Factory() const { return fManager->GetApplicationDataFilesystem(); }
        AFilesystem User() const { return fManager->GetUserFilesystem(); }
        // The factory store's folder on disk, used to read shipped files directly beside the
        // program's own loaders.
        std::string FactoryFolder() const { return fManager->GetAbsoluteFilesystemPath(Factory()); }

        // The factory's files of one extension below a folder, by relative path; templates
        // ("New…") are left out, as the file lists leave them out.
        std::vector<AHardwareFile> Files(const std::string& folder, const std::string& extension) const
        {
            std::vector<std::string> paths;
            const std::filesystem::path root(FactoryFolder());
            for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder))
            {
                // rfind("New", 0) is a prefix test: it returns 0 only when the file name starts
                // with "New", e.g. "New Pattern.tnpt" would be skipped.
                if (entry.is_regular_file() && entry.path().extension() == extension &&
                    entry.path().filename().string().rfind("New", 0) != 0)
                    paths.push_back(std::filesystem::relative(entry.path(), root).string());
            }
            // Sorted so the files come in the same order on every run, whatever order the
            // directory walk yields.
            std::sort(paths.begin(), paths.end());
            std::vector<AHardwareFile> files;
            for (const std::string& path : paths)
                files.emplace_back(path, Factory());
            return files;
        }

        // The file resolves to a readable file on the factory store.
        void ExpectOnFactoryStore(const AHardwareFile& file, const std::string& what) const
        {
            // The file must name the factory store by its id, not merely lie at a path that exists
            // there.
            EXPECT_EQ(file.GetFilesystem().GetId(), Factory().GetId()) << what;
            EXPECT_FALSE(file.GetRelativePath().empty()) << what;
            EXPECT_TRUE(std::filesystem::is_regular_file(FactoryFolder() + "/" + file.GetRelativePath()))
                << what << ": " << file.GetRelativePath();
        }

        TestSupport::TempHome fHome;
        TestSupport::TempFolder fRoot;
        EffectsTest::PluginFolders fFolders{EffectsTest::StageProgramFolder()};
        ASystemSettings fSettings;
        std::unique_ptr<AHardwareFileManager> fManager;
        // No event thread runs here: a wait screen would stay on the firmware's stack for good,
        // so none opens, and what is posted is let go with the stand-in.
        FirmwareServicesDouble fServices;
    };

    // The document's root printed in one fixed layout, so two trees compare as text.
    std::string Tree(const std::string& path)
    {
        TiXmlDocument document;
        std::string error;
        // A file that does not load yields a text no real tree prints, so a comparison fails with
        // the loader's error in view.
        if (!XmlFile::Load(path, document, error) || document.RootElement() == nullptr)
            return "unreadable: " + error;
        TiXmlPrinter printer;
        // Only the root element is printed, so the XML declaration and anything outside the root
        // take no part in a comparison.
        document.RootElement()->Accept(&printer);
        return printer.Str();
    }

    std::string Tree(const TiXmlElement& element)
    {
        TiXmlPrinter printer;
        element.Accept(&printer);
        return printer.Str();
    }

    std::string Text(const TiXmlElement* element, const char* name)
    {
        // Returns an empty string for a null element, a missing child or a child without text, so
        // lookups chain with no null checks.
        const TiXmlElement* child = element != nullptr ? element->FirstChildElement(name) : nullptr;
        return child != nullptr && child->GetText() != nullptr ? child->GetText() : "";
    }

    std::string FileBytes(const std::string& path)
    {
        return TestSupport::ReadTextFile(path);
    }

    // Console output of a piece of work.
    template <typename Work>
    std::string Console(Work work)
    {
        // Both streams are captured around the work and joined, so an empty result means nothing
        // was printed to either.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        work();
        const std::string out = testing::internal::GetCapturedStdout();
        return out + testing::internal::GetCapturedStderr();
    }

    // The effects each bus may run: its own, or for the freak bus any other that was found.
    std::map<std::string, std::set<std::string>> EffectsOfBuses()
    {
        // The fixed buses may each run only their named effects, compEq two of them; the freak bus
        // may run every found plug-in other than those four, so its set depends on the plug-ins
        // staged beside the program.
        EffectsApi::AEffectManager& manager = *EffectsApi::AEffectManager::GetInstance();
        std::map<std::string, std::set<std::string>> buses;
        buses["reverb"] = {manager.ReverbEffectName()};
        buses["delay"] = {manager.DelayEffectName()};
        buses["compEq"] = {manager.CompressorEffectName(), manager.EqEffectName()};
        const std::set<std::string> fixed = {manager.ReverbEffectName(), manager.DelayEffectName(),
                                             manager.CompressorEffectName(), manager.EqEffectName()};
        for (const std::string& effect : manager.EffectPlugins())
            if (fixed.count(effect) == 0)
                buses["freak"].insert(effect);
        return buses;
    }
}

TEST_F(FactoryContent, EveryPatternLoadsQuietlyNamesFactoryKitsAndSavesBackToAnEqualTree)
{
    const std::vector<AHardwareFile> files = Files("patterns", ".tnpt");
    // At least one file per demo; the store may hold further patterns beyond the demos.
    ASSERT_GE(files.size(), DemoPatterns::All().size());
    for (const AHardwareFile& file : files)
    {
        SCOPED_TRACE(file.GetRelativePath());
        APattern pattern;
        bool loaded = false;
        // The load must print nothing at all: any warning on either stream fails the test.
        EXPECT_EQ(Console([&] { loaded = pattern.Load(file); }), "");
        ASSERT_TRUE(loaded);
        EXPECT_FALSE(pattern.Writable()) << "a factory pattern is saved under a new name";
        // Every track's kit must resolve to a file on the factory store.
        for (int track = 0; track < APattern::NumTracks(); ++track)
            ExpectOnFactoryStore(pattern.Track(track).KitPath(), "kit of track " + std::to_string(track));

        // One fixed copy path on the user store, overwritten for each pattern; comparing both
        // roots printed the same way shows that a load and save neither loses nor adds anything.
        const AHardwareFile copy("patterns/copy.tnpt", User());
        ASSERT_TRUE(APatternFile::SaveToFile(&pattern, copy));
        EXPECT_EQ(Tree(copy.GetAbsolutePath()), Tree(FactoryFolder() + "/" + file.GetRelativePath()));
    }
}

TEST_F(FactoryContent, DemoPatternsAreWhatThePatternWriterMakesOfThem)
{
    std::set<std::string> categories;
    std::set<std::string> feels;
    int controllerMoves = 0;
    for (const DemoPatterns::Demo& demo : DemoPatterns::All())
    {
        SCOPED_TRACE(demo.path);
        std::string error;
        const AHardwareFile written(demo.path, User());
        // The demo is built afresh and written with the same writer the content target uses; the
        // bytes must equal the shipped file exactly.
        ASSERT_TRUE(DemoWriting::WritePattern(demo, Factory(), written, error)) << error;
        EXPECT_EQ(FileBytes(written.GetAbsolutePath()), FileBytes(FactoryFolder() + "/" + demo.path))
            << "data/factory is out of date: build the target tandor_demo_content";

        // Filed in a category folder of its own; each a different feel.
        const std::filesystem::path path(demo.path);
        // Exactly three path parts: "patterns", the category folder, the file, as in
        // patterns/Grooves/Studio Backbeat.tnpt.
        ASSERT_EQ(std::distance(path.begin(), path.end()), 3);
        // As many categories as demos, so no two demos share a category folder.
        categories.insert(path.parent_path().filename().string());
        APattern pattern;
        ASSERT_TRUE(pattern.Load(written));
        // The feel key is time signature, tempo and swing joined by "/"; two demos matching in all
        // three collide, and the count check below fails.
        feels.insert(std::to_string(pattern.TimeSignature()) + "/" + std::to_string(pattern.Tempo()) + "/" +
                     std::to_string(pattern.Swing()));
        // Controller moves are summed over every track of every demo; one move anywhere passes.
        for (int track = 0; track < APattern::NumTracks(); ++track)
            controllerMoves += static_cast<int>(pattern.Track(track).ControlEventCount());
    }
    EXPECT_GE(DemoPatterns::All().size(), 4u);
    EXPECT_EQ(categories.size(), DemoPatterns::All().size());
    EXPECT_EQ(feels.size(), DemoPatterns::All().size());
    EXPECT_GT(controllerMoves, 0);
}

TEST_F(FactoryContent, TheEveryBeatDemoHasANoteOnEachBeatOfItsFirstTrack)
{
    APattern pattern;
    ASSERT_TRUE(pattern.Load(AHardwareFile(DemoPatterns::kEveryBeatPath, Factory())));
    const ATrack& first = pattern.Track(0);
    ASSERT_TRUE(first.BarLength() == 1 || first.BarLength() == 2);
    // With, say, 96 ticks per beat and a track 768 ticks long, the loop checks ticks 0, 96, ...,
    // 672 for a note each.
    const int beat = first.TicksPerBeat();
    ASSERT_GT(beat, 0);
    // A set, so several notes on the same tick count once.
    std::set<int> ticks;
    for (auto entry = first.StartNoteEvent(); entry != first.EndNoteEvent(); ++entry)
        ticks.insert(entry->fOn.PlayTick());
    for (int tick = 0; tick < first.TickLength(); tick += beat)
        EXPECT_EQ(ticks.count(tick), 1u) << "no note at tick " << tick;
    // The pattern must be no longer than its first track, so the beats checked cover all of it.
    EXPECT_EQ(pattern.LengthInTicks(false), first.TickLength()) << "the first track spans the pattern";
}

TEST_F(FactoryContent, EveryPresetLoadsQuietlyOnItsBusWithEveryValueInRangeAndSavesBackToAnEqualTree)
{
    // The engine must run so that loaded presets have live effects whose ports can be checked.
    EffectsTest::EffectsEngine engine;
    const std::map<std::string, std::set<std::string>> buses = EffectsOfBuses();
    std::map<std::string, int> perBus;
    std::set<std::string> freakCovered;
    for (const char* bus : kBuses)
    {
        for (const AHardwareFile& file : Files(std::string("effects/") + bus, ".tnep"))
        {
            SCOPED_TRACE(file.GetRelativePath());
            ++perBus[bus];
            const std::string path = FactoryFolder() + "/" + file.GetRelativePath();
            TiXmlDocument document;
            std::string error;
            ASSERT_TRUE(XmlFile::Load(path, document, error)) << error;
            const TiXmlElement* root = document.RootElement();
            ASSERT_NE(root, nullptr);
            // The file's own EffectBus must name the folder it sits in.
            EXPECT_EQ(Text(root, "EffectBus"), bus);
            EXPECT_EQ(Text(root, "writable"), "false");

            AEffectPreset preset;
            bool loaded = false;
            // Loading must print nothing on either stream.
            EXPECT_EQ(Console([&] { loaded = AEffectPresetFile::LoadFromFile(&preset, file); }), "");
            ASSERT_TRUE(loaded);
            ASSERT_GT(preset.EffectNamesSize(), 0);
            for (auto name = preset.EffectNamesBegin(); name != preset.EffectNamesEnd(); ++name)
            {
                // Every effect the preset loads must be one its bus may run; freak effects are
                // also noted for the coverage check at the end.
                EXPECT_EQ(buses.at(bus).count(*name), 1u) << *name << " does not run on " << bus;
                if (std::string(bus) == "freak")
                    freakCovered.insert(*name);
            }

            // Every port the effects expose has its value in the file, inside the port's range.
            const TiXmlElement* list = root->FirstChildElement("EffectList");
            ASSERT_NE(list, nullptr);
            for (const TiXmlElement* effect = list->FirstChildElement("Effect");
                 effect != nullptr; effect = effect->NextSiblingElement("Effect"))
            {
                const std::string name = Text(effect, "Name");
                for (auto handler = preset.EffectPropertiesBegin(name); handler != preset.EffectPropertiesEnd(name);
                     ++handler)
                {
                    // Ports come from the loaded preset; each must find its element in the raw
                    // file through the writer's naming rule, and empty text counts as missing.
                    const std::string element = AEffectPresetFile::XmlNameOf((*handler)->fName);
                    const std::string text = Text(effect, element.c_str());
                    ASSERT_FALSE(text.empty()) << name << " has no " << element;
                    const float value = std::stof(text);
                    const EffectsApi::AEffectProperty* property = (*handler)->Property();
                    ASSERT_NE(property, nullptr) << name << " " << element;
                    EXPECT_GE(value, property->GetMinimumLimit()) << name << " " << element;
                    EXPECT_LE(value, property->GetMaximumLimit()) << name << " " << element;
                }
            }

            // Written back with no file in between: CacheProperties, then WriteState into a fresh
            // root, compared with the file's root as printed text.
            preset.CacheProperties();
            TiXmlElement again(AEffectPresetFile::RootNodeName().c_str());
            AEffectPresetFile::WriteState(&preset, again);
            EXPECT_EQ(Tree(again), Tree(path));
        }
    }
    // At least two presets per bus, and every freak effect found must be run by some factory
    // preset, which ties the store to the staged plug-ins.
    for (const char* bus : kBuses)
        EXPECT_GE(perBus[bus], 2) << bus;
    for (const std::string& effect : buses.at("freak"))
        EXPECT_EQ(freakCovered.count(effect), 1u) << "no factory preset runs " << effect;
}

namespace
{
    // Root mean square over both channels together: the sum of squares of a and b divided by twice
    // a's length, with b at least as long as a. Passing one vector twice gives that channel's
    // level, e.g. {0.3, -0.3} gives sqrt(0.36 / 4) = 0.3.
    double Rms(const std::vector<float>& a, const std::vector<float>& b)
    {
        double sum = 0.0;
        for (size_t i = 0; i < a.size(); ++i)
            sum += a[i] * static_cast<double>(a[i]) + b[i] * static_cast<double>(b[i]);
        return std::sqrt(sum / static_cast<double>(2 * a.size()));
    }

    // Root mean square of the sample-by-sample difference; e.g. {1, 0} against {0, 0} gives sqrt(1
    // / 2) ≈ 0.707.
    double Difference(const std::vector<float>& a, const std::vector<float>& b)
    {
        double sum = 0.0;
        for (size_t i = 0; i < a.size(); ++i)
            sum += (a[i] - b[i]) * static_cast<double>(a[i] - b[i]);
        return std::sqrt(sum / static_cast<double>(a.size()));
    }
}

// A preset that silences its bus, or blows it up, is no preset: each changes what its bus
// adds to the mix and keeps the output finite and within 18 dB of the input.
TEST_F(FactoryContent, EveryPresetChangesTheSoundOfItsBusAndKeepsItSane)
{
    constexpr unsigned kRate = 44100;
    EffectsTest::EffectsEngine engine(kRate, 512);
    engine.UseInput(1.0f);
    const std::vector<float> input = EffectsTest::TestSignal(kRate / 2, kRate, 220.0, 0.3f, 11);
    // The same vector passed twice gives one channel's level, compared below with the two-channel
    // level of the output.
    const double inputLevel = Rms(input, input);
    for (const DemoPresets::Preset& source : DemoPresets::All())
    {
        SCOPED_TRACE(source.Path());
        AEffectPreset preset;
        ASSERT_TRUE(AEffectPresetFile::LoadFromFile(&preset, AHardwareFile(source.Path(), Factory())));
        // ToggleEffectBus only flips the bus, so its state is read first to make sure it starts
        // on.
        if (!AEffectsModeController::IsBusEnabled(source.bus))
            AEffectsModeController::ToggleEffectBus(source.bus);
        ASSERT_TRUE(AEffectsModeController::IsBusEnabled(source.bus));
        std::vector<float> onL, onR, offL, offR;
        // The same input is rendered with the bus on, then with it off; the bus stays off for the
        // next preset.
        engine.Render(input, input, onL, onR);
        AEffectsModeController::ToggleEffectBus(source.bus);
        engine.Render(input, input, offL, offR);
        const double level = Rms(onL, onR);
        ASSERT_TRUE(std::isfinite(level));
        // A factor of 8 is about 18 dB (20·log10 8 ≈ 18.06), the bound the test's heading names.
        EXPECT_LT(level, 8.0 * inputLevel);
        // Both channels' differences are added, so a change on either side passes.
        EXPECT_GT(Difference(onL, offL) + Difference(onR, offR), 1e-3) << "the bus sounds the same on and off";
    }
}

TEST_F(FactoryContent, DemoPresetsAreWhatThePresetWriterMakesOfThem)
{
    EffectsTest::EffectsEngine engine;
    for (const DemoPresets::Preset& preset : DemoPresets::All())
    {
        SCOPED_TRACE(preset.Path());
        std::string text;
        std::string error;
        // The writer's text must equal the shipped file byte for byte, layout included.
        ASSERT_TRUE(DemoWriting::PresetText(preset, Factory(), text, error)) << error;
        EXPECT_EQ(text, FileBytes(FactoryFolder() + "/" + preset.Path()))
            << "data/factory is out of date: build the target tandor_demo_content";
    }
}

TEST_F(FactoryContent, EverySongNamesFactoryPatternsAndPresetsAndEndsWithItsEndEntry)
{
    const std::vector<AHardwareFile> files = Files("songs", ".tnsn");
    ASSERT_GE(files.size(), 1u);
    for (const AHardwareFile& file : files)
    {
        SCOPED_TRACE(file.GetRelativePath());
        TiXmlDocument document;
        std::string error;
        ASSERT_TRUE(XmlFile::Load(FactoryFolder() + "/" + file.GetRelativePath(), document, error)) << error;
        const TiXmlElement* root = document.RootElement();
        ASSERT_NE(root, nullptr);
        EXPECT_STREQ(root->Value(), "SongData");
        EXPECT_EQ(Text(root, "writable"), "false");
        EXPECT_EQ(Text(root, "version"), "1");

        const TiXmlElement* entries = root->FirstChildElement("PatternArray");
        ASSERT_NE(entries, nullptr);
        std::vector<const TiXmlElement*> items;
        for (const TiXmlElement* item = entries->FirstChildElement("ArrayItem"); item != nullptr;
             item = item->NextSiblingElement("ArrayItem"))
            items.push_back(item);
        // The end entry always closes the list, so three items mean at least two patterns.
        ASSERT_GE(items.size(), 3u) << "at least two patterns and the end entry";
        for (size_t i = 0; i < items.size(); ++i)
        {
            const TiXmlElement* reference = items[i]->FirstChildElement("PatternFile");
            ASSERT_NE(reference, nullptr);
            const std::string id = Text(reference->FirstChildElement("Filesystem"), "FilesystemId");
            const std::string path = Text(reference, "FilePath");
            // The last entry must be the end entry: repeat count 1, the end entry's filesystem id
            // and an empty path.
            if (i + 1 == items.size())
            {
                EXPECT_EQ(Text(items[i], "RepeatCount"), "1");
                EXPECT_EQ(id, kInvalidFilesystemId) << "the last entry is the end entry";
                EXPECT_EQ(path, "");
                continue;
            }
            // Every real entry plays at least once and must load as a pattern from the factory
            // store.
            EXPECT_GE(std::stoi(Text(items[i], "RepeatCount")), 1) << path;
            const AHardwareFile pattern(path, Factory());
            EXPECT_EQ(id, Factory().GetId()) << path;
            ExpectOnFactoryStore(pattern, "pattern of entry " + std::to_string(i));
            APattern loaded;
            EXPECT_TRUE(loaded.Load(pattern)) << path;
        }

        const TiXmlElement* presets = root->FirstChildElement("PresetMap");
        ASSERT_NE(presets, nullptr);
        std::vector<std::string> mapped;
        for (const TiXmlElement* item = presets->FirstChildElement("MapItem"); item != nullptr;
             item = item->NextSiblingElement("MapItem"))
        {
            // Each bus may appear once and must be one of kBuses.
            const std::string bus = Text(item, "PairFirstItem");
            EXPECT_TRUE(std::find(std::begin(kBuses), std::end(kBuses), bus) != std::end(kBuses)) << bus;
            EXPECT_TRUE(std::find(mapped.begin(), mapped.end(), bus) == mapped.end()) << bus << " twice";
            mapped.push_back(bus);
            const TiXmlElement* reference = item->FirstChildElement("PairSecondItem");
            ASSERT_NE(reference, nullptr);
            EXPECT_EQ(Text(reference->FirstChildElement("Filesystem"), "FilesystemId"), Factory().GetId());
            const std::string path = Text(reference, "FilePath");
            // rfind(prefix, 0) == 0 is a prefix test: a reverb preset must lie under
            // effects/reverb/.
            EXPECT_EQ(path.rfind("effects/" + bus + "/", 0), 0u) << path;
            ExpectOnFactoryStore(AHardwareFile(path, Factory()), "preset for " + bus);
        }
        EXPECT_FALSE(mapped.empty());
        EXPECT_TRUE(std::is_sorted(mapped.begin(), mapped.end())) << "the writer orders the map by bus name";
    }
}

namespace
{
    // A demo pattern's notes as its tracks play them from its start, each with its track's
    // Mixx strip, at the frame of its tick.
    struct DemoNote
    {
        // Counted from the pattern's start at the render rate.
        long frame;
        ADrumkit* kit;
        int track;
        // Points into the player's own pattern, so it stays valid only while that player lives.
        const ATrack::ANoteEntry* entry;
    };

    // Loads a pattern once and works out in advance which note starts at which frame, so it can be
    // rendered many times without reloading; it keeps each kit it uses and releases them when
    // destroyed, which is why it cannot be copied.
    class DemoPlayer
    {
    public:
        DemoPlayer(const AHardwareFile& file, unsigned rate, long frames)
        {
            fLoaded = fPattern.Load(file);
            // Frames per tick from rate, tempo and ticks per quarter: at 44100 Hz, 120 beats per
            // minute and 96 ticks per quarter, 44100·60 / (120·96) ≈ 229.7 frames per tick.
            const double framesPerTick = rate * 60.0 / (fPattern.Tempo() * fPattern.Ppq());
            for (int track = 0; fLoaded && track < APattern::NumTracks(); ++track)
            {
                ATrack& source = fPattern.Track(track);
                // Tracks without notes, or without a kit, are skipped before a kit is kept, so the
                // destructor releases exactly the kits kept here.
                if (source.StartNoteEvent() == source.EndNoteEvent())
                    continue;
                ADrumkit* kit = source.Kit();
                if (kit == nullptr)
                    continue;
                fKits.push_back(kit);
                for (auto entry = source.StartNoteEvent(); entry != source.EndNoteEvent(); ++entry)
                {
                    // The frame is truncated toward zero; notes at or past the render length are
                    // dropped, so a render plays only the pattern's start.
                    const long frame = static_cast<long>(entry->fOn.PlayTick() * framesPerTick);
                    if (frame < frames)
                        fNotes.push_back({frame, kit, track, &*entry});
                }
            }
        }
        ~DemoPlayer()
        {
            for (ADrumkit* kit : fKits)
                kit->ReleaseRef();
        }
        DemoPlayer(const DemoPlayer&) = delete;
        DemoPlayer& operator=(const DemoPlayer&) = delete;

        // Playable only if the pattern loaded and at least one note starts within the render
        // length.
        bool Playable() const { return fLoaded && !fNotes.empty(); }

        // Renders the notes from the start, calling `atBlock` with each block's first frame
        // before the block is rendered.
        template <typename AtBlock>
        std::vector<float> Render(D2Urod::Vozozuzu& engine, long frames, unsigned block, AtBlock atBlock)
        {
            D2Urod::Sampler* sampler = D2Urod::AudioEngine::get_instance()->get_sampler();
            // Notes still sounding from an earlier render are stopped first so they do not sound
            // in this one.
            sampler->stop_playing_all_notes();
            std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
            std::vector<float> silence(block, 0.0f);
            for (long start = 0; start < frames; start += block)
            {
                // atBlock runs before the block's notes start, so a bus switched there applies to
                // the whole block.
                atBlock(start);
                // The last block may be short: 66150 frames in 512-frame blocks give 129 full
                // blocks (66048 frames) and one of 102.
                const unsigned n = static_cast<unsigned>(std::min<long>(block, frames - start));
                for (const DemoNote& demo : fNotes)
                {
                    // Only notes whose frame falls inside this block start here.
                    if (demo.frame < start || demo.frame >= start + n)
                        continue;
                    // A fresh note is made from the entry and kit each time; an entry that gives
                    // no note, or one with no instrument, is skipped.
                    boost::shared_ptr<D2Urod::Note> note = demo.entry->fOn.CreateVozozuzuNote(demo.kit);
                    if (!note || !note->get_instrument())
                        continue;
                    note->SetTrackNumber(demo.track);
                    // The track's Mixx strip is applied to the note before it starts.
                    fPattern.Track(demo.track).Mixx().ApplyToNote(note);
                    note->m_nStartFrame = 0;
                    // The note starts at its offset inside the block, e.g. frame 1300 in the block
                    // starting at 1024 gets offset 276.
                    note->m_nFrameOffset = static_cast<uint32_t>(demo.frame - start);
                    sampler->note_on(note);
                }
                // The engine's inputs are silent, so all the output comes from the notes played
                // through it.
                const float* inputs[2] = {silence.data(), silence.data()};
                float* outputs[2] = {left.data() + start, right.data() + start};
                // Output is written straight into both channel vectors at the block's first frame.
                engine.PluginDrive(inputs, outputs, n);
            }
            sampler->stop_playing_all_notes();
            // Both sides, one after the other.
            left.insert(left.end(), right.begin(), right.end());
            // Twice the frame count: the left side, then the right, which the switching test's
            // windows rely on.
            return left;
        }

    private:
        APattern fPattern;
        bool fLoaded = false;
        std::vector<ADrumkit*> fKits;
        std::vector<DemoNote> fNotes;
    };

    // Presets the freak bus may be given besides the factory's: an effect that is not
    // installed, and none at all.
    std::unique_ptr<AEffectPreset> OddFreakPreset(const char* effects)
    {
        // The preset comes from inline XML through AEffectPreset's element constructor instead of
        // a file; `effects` is pasted into EffectList unchanged, so "" gives an empty list.
        const std::string text = std::string("<EffectPreset><Name>Odd</Name><Version>1</Version>"
                                             "<EffectBus>freak</EffectBus><EffectList>")
            + effects + "</EffectList></EffectPreset>";
        TiXmlDocument document;
        document.Parse(text.c_str());
        // A text that does not parse gives null, which the caller's check then fails on.
        if (document.RootElement() == nullptr)
            return nullptr;
        auto preset = std::make_unique<AEffectPreset>(*document.RootElement());
        preset->SetEffectBusName("freak");
        return preset;
    }
}

// Every preset on its bus, the bus switched on and then off again while each demo pattern
// plays: the output is never silent where the dry render sounds, and always finite.
TEST_F(FactoryContent, SwitchingABusWhileADemoPlaysNeverSilencesIt)
{
    constexpr unsigned kRate = 44100;
    constexpr unsigned kBlock = 512;
    // One and a half seconds: 66150 frames.
    constexpr long kFrames = kRate * 3 / 2;
    constexpr long kWindow = 2048;
    EffectsTest::EffectsEngine engine(kRate, kBlock);

    // Players are held by pointer because a DemoPlayer can be neither copied nor moved.
    std::vector<std::unique_ptr<DemoPlayer>> demos;
    std::vector<std::vector<float>> dry;
    for (const DemoPatterns::Demo& demo : DemoPatterns::All())
    {
        demos.push_back(std::make_unique<DemoPlayer>(AHardwareFile(demo.path, Factory()), kRate, kFrames));
        ASSERT_TRUE(demos.back()->Playable()) << demo.path;
        // The dry render switches nothing; it is the reference each switched render is held
        // against.
        dry.push_back(demos.back()->Render(*engine.Engine(), kFrames, kBlock, [](long) {}));
    }

    struct Setting
    {
        std::string name;
        std::string bus;
        std::function<std::unique_ptr<AEffectPreset>()> load;
    };
    std::vector<Setting> settings;
    for (const DemoPresets::Preset& source : DemoPresets::All())
    {
        const std::string path = source.Path();
        // Each preset is loaded only when its setting is reached; a failed load gives null, which
        // the check in the loop fails on.
        settings.push_back({path, source.bus, [this, path] {
                                auto preset = std::make_unique<AEffectPreset>();
                                if (!AEffectPresetFile::LoadFromFile(preset.get(), AHardwareFile(path, Factory())))
                                    preset.reset();
                                return preset;
                            }});
    }
    // Two freak settings beyond the factory presets: an effect that is not installed, and an empty
    // effect list.
    settings.push_back({"an effect that is not installed", "freak",
                        [] { return OddFreakPreset("<Effect><Name>No Such Effect</Name></Effect>"); }});
    settings.push_back({"no effect", "freak", [] { return OddFreakPreset(""); }});

    for (const Setting& setting : settings)
    {
        SCOPED_TRACE(setting.name);
        std::unique_ptr<AEffectPreset> preset = setting.load();
        ASSERT_NE(preset, nullptr);
        // Each setting starts with its bus off, so the first toggle in a render turns it on.
        if (AEffectsModeController::IsBusEnabled(setting.bus))
            AEffectsModeController::ToggleEffectBus(setting.bus);
        for (size_t d = 0; d < demos.size(); ++d)
        {
            SCOPED_TRACE(DemoPatterns::All()[d].path);
            // Off for the first third, on for the second, off again for the last.
            const std::vector<float> heard = demos[d]->Render(*engine.Engine(), kFrames, kBlock, [&](long start) {
                // Switch points round down to a block start: kFrames / 3 = 22050 → block 43 →
                // frame 22016, and 2·kFrames / 3 = 44100 → block 86 → frame 44032.
                if (start == kFrames / 3 / kBlock * kBlock || start == 2 * kFrames / 3 / kBlock * kBlock)
                    AEffectsModeController::ToggleEffectBus(setting.bus);
            });
            // The two toggles leave the bus off, ready for the next demo.
            EXPECT_FALSE(AEffectsModeController::IsBusEnabled(setting.bus));
            ASSERT_TRUE(std::all_of(heard.begin(), heard.end(), [](float v) { return std::isfinite(v); }));
            // Windows run over both halves of the render: 132300 values give 64 full windows of
            // 2048, and the remainder is not checked.
            for (size_t start = 0; start + kWindow <= heard.size(); start += kWindow)
            {
                const std::vector<float> dryPart(dry[d].begin() + start, dry[d].begin() + start + kWindow);
                const std::vector<float> heardPart(heard.begin() + start, heard.begin() + start + kWindow);
                const double dryLevel = Rms(dryPart, dryPart);
                // Windows where the dry render is all but silent prove nothing and are skipped.
                if (dryLevel < 1e-4)
                    continue;
                // The switched render must keep at least 1% of the dry level in each window, that
                // is no more than 40 dB below it.
                EXPECT_GT(Rms(heardPart, heardPart), 0.01 * dryLevel)
                    << "silent at frame " << start % kFrames << " (" << (start < kFrames ? "left" : "right") << ")";
            }
        }
    }
}
