// The factory's demo song read as song mode reads it: its entries in order with their repeat
// counts, each pattern loaded from the factory store, the end entry last, the preset map, and
// the song written back to a tree equal to the shipped file.

#include "EffectsTestSupport.h"
#include "TempHome.h"

#include "EngineFixture.h"

#include "base/messages/ABroadcaster.h"
#include "base/messages/AFloatMessage.h"
#include "base/messages/AListener.h"
#include "base/xml/XmlFile.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/core/facade/Core.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/midi/ABeatClock.h"
#include "firmware/midi/ATransport.h"
#include "firmware/modes/model/song/ASong.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace
{
    const char* const kDemoSong = "songs/Demos/Factory Tour.tnsn";

    // Loading a pattern's kits opens a wait screen per kit, each ended by the load-complete
    // event the load posts: handle those events, as the event thread would, so no screen is
    // left open (and unfreed) on the firmware's stack.
    void EndLoadingScreens()
    {
        AFirmware& firmware = *AFirmware::getInstance();
        while (firmware.PendingEventCount() > 0)
            firmware.HandleNextEvent();
        EXPECT_EQ(nullptr, firmware.FirstHandler()) << "every wait screen ended";
    }

    class FactorySong : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            Core::DisablePluginMode();
            ASystemSettings::Install(&fSettings);
            fManager = std::make_unique<AHardwareFileManager>();
            fManager->SetUserDataPath(fRoot / "user");
            AHardwareFileManager::Install(fManager.get());
        }
        void TearDown() override
        {
            // Loading the song tells the engine its tempo, which starts one: stop it here, not
            // while the program exits under its audio thread.
            D2Urod::Vozozuzu::delete_instance();
            EndLoadingScreens();
            AHardwareFileManager::Install(nullptr);
            fManager.reset();
            ASystemSettings::Install(nullptr);
        }

        AFilesystem Factory() const { return fManager->GetApplicationDataFilesystem(); }
        AFilesystem User() const { return fManager->GetUserFilesystem(); }
        std::string PathOf(const AHardwareFile& file) const
        {
            return fManager->GetAbsoluteFilesystemPath(file.GetFilesystem()) + "/" + file.GetRelativePath();
        }

        TestSupport::TempHome fHome;
        TestSupport::TempFolder fRoot;
        // The staged program's folder, beside which the factory store lies.
        EffectsTest::PluginFolders fFolders{EffectsTest::StageProgramFolder()};
        ASystemSettings fSettings;
        std::unique_ptr<AHardwareFileManager> fManager;
    };

    // The document's root printed in one fixed layout, so two trees compare as text. The end
    // entry's store is left out: it names no file, and the reader takes the unknown store it
    // is written with for the factory store, as it does every unknown store.
    std::string SongTree(const std::string& path)
    {
        TiXmlDocument document;
        std::string error;
        if (!XmlFile::Load(path, document, error) || document.RootElement() == nullptr)
            return "unreadable: " + error;
        TiXmlElement* entries = document.RootElement()->FirstChildElement("PatternArray");
        TiXmlNode* last = entries != nullptr ? entries->LastChild("ArrayItem") : nullptr;
        TiXmlElement* end = last != nullptr ? last->ToElement() : nullptr;
        TiXmlElement* file = end != nullptr ? end->FirstChildElement("PatternFile") : nullptr;
        if (file != nullptr && file->FirstChildElement("Filesystem") != nullptr)
            file->RemoveChild(file->FirstChildElement("Filesystem"));
        TiXmlPrinter printer;
        document.RootElement()->Accept(&printer);
        return printer.Str();
    }
}

TEST_F(FactorySong, TheDemoSongReadsAsItsEntriesRepeatsAndPresetsAndSavesBackEqual)
{
    ASong song(AHardwareFile(kDemoSong, Factory()));
    ASSERT_TRUE(song.Load());
    EXPECT_FALSE(song.Writable()) << "factory content is read-only";
    EXPECT_FALSE(song.IsDirty());

    struct Entry
    {
        const char* pattern;
        int repeats;
    };
    const Entry entries[] = {
        {"patterns/Grooves/Studio Backbeat.tnpt", 2},
        {"patterns/Electronic/Circuit Shuffle.tnpt", 2},
        {"patterns/Percussion/Conga Twelve.tnpt", 1},
        {"patterns/Lo-Fi/Dusty Half-Time.tnpt", 1},
    };
    const int count = static_cast<int>(std::size(entries));
    ASSERT_EQ(count + 1, song.GetPatternCount()) << "the demo patterns and the end entry";
    EXPECT_EQ(0, song.GetCurrentPatternIndex());
    song.LoadData();
    for (int i = 0; i < count; ++i)
    {
        SCOPED_TRACE(entries[i].pattern);
        ASong::APatternEntry* entry = song.GetPatternByIndex(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entries[i].pattern, entry->GetPatternFile().GetRelativePath());
        EXPECT_EQ(Factory().GetId(), entry->GetPatternFile().GetFilesystem().GetId());
        EXPECT_EQ(entries[i].repeats, entry->GetRepeatCount());
        EXPECT_FALSE(entry->IsEndEntry());
        EXPECT_TRUE(entry->IsLoaded()) << "the pattern and its kits load from the factory store";
        EXPECT_GT(entry->GetPattern().LengthInTicks(false), 0);
    }
    ASong::APatternEntry* end = song.GetPatternByIndex(count);
    ASSERT_NE(end, nullptr);
    EXPECT_TRUE(end->IsEndEntry());

    const std::map<std::string, std::string> presets = {
        {"compEq", "effects/compEq/Glue.tnep"},
        {"delay", "effects/delay/Eighth Echo.tnep"},
        {"freak", "effects/freak/Wide Chorus.tnep"},
        {"reverb", "effects/reverb/Small Room.tnep"},
    };
    EXPECT_EQ(presets.size(), song.Presets().size());
    for (const auto& [bus, path] : presets)
    {
        const AHardwareFile preset = song.PresetForBus(bus);
        EXPECT_EQ(path, preset.GetRelativePath()) << bus;
        EXPECT_EQ(Factory().GetId(), preset.GetFilesystem().GetId()) << bus;
        EXPECT_TRUE(std::filesystem::is_regular_file(PathOf(preset))) << bus << ": " << path;
    }

    // Saved elsewhere (never into the factory store), the song writes the tree it was read from.
    song.SetFile(AHardwareFile("songs/Factory Tour.tnsn", User()));
    ASSERT_TRUE(song.Save(true));
    EXPECT_EQ(SongTree(PathOf(AHardwareFile(kDemoSong, Factory()))), SongTree(PathOf(song.File())));

    ASong back(song.File());
    ASSERT_TRUE(back.Load());
    ASSERT_EQ(song.GetPatternCount(), back.GetPatternCount());
    for (int i = 0; i <= count; ++i)
    {
        EXPECT_EQ(song.GetPatternByIndex(i)->GetPatternFile(), back.GetPatternByIndex(i)->GetPatternFile()) << i;
        EXPECT_EQ(song.GetPatternByIndex(i)->GetRepeatCount(), back.GetPatternByIndex(i)->GetRepeatCount()) << i;
    }
    EXPECT_EQ(song.Presets(), back.Presets());
}

namespace
{
    // Follows the tempo a pattern broadcasts, as the program's MIDI input does.
    class TempoFollower : public AListener
    {
    public:
        TempoFollower() { ABroadcaster::AddListenerForMessage(kMsgTempo, this); }
        ~TempoFollower() override { ABroadcaster::RemoveListener(this); }
        void ListenerMessage(const MessageInfo& info) override
        {
            AFloatMessage message;
            if (info.fEnvelope.GetMessage(message))
                Core::SetBpm(message.FloatValue());
        }
    };

    // The demo song on the real transport and engine, rendered offline from the factory store.
    class FactorySongPlayback : public EngineTest::HostDrivenEngine
    {
    protected:
        void SetUp() override
        {
            Core::DisablePluginMode();
            fSettings.UseDefaultSettings();
            ASystemSettings::Install(&fSettings);
            // An engine an earlier test left on another driver would never be driven here.
            D2Urod::Vozozuzu::delete_instance();
            EngineTest::HostDrivenEngine::SetUp();
            GiveSong(96, 120.0f);
            fBeatClock = std::make_unique<ABeatClock>();
            ABeatClock::Install(fBeatClock.get());
            fManager = std::make_unique<AHardwareFileManager>();
            fManager->SetUserDataPath(fRoot / "user");
            AHardwareFileManager::Install(fManager.get());
        }
        void TearDown() override
        {
            ATransport::SetCurrent(nullptr);
            fTransport.reset();
            fSong.reset();
            EndLoadingScreens();
            AHardwareFileManager::Install(nullptr);
            fManager.reset();
            ABeatClock::Install(nullptr);
            fBeatClock.reset();
            EngineTest::HostDrivenEngine::TearDown();
            ASystemSettings::Install(nullptr);
        }

        TestSupport::TempHome fHome;
        TestSupport::TempFolder fRoot;
        EffectsTest::PluginFolders fFolders{EffectsTest::StageProgramFolder()};
        ASystemSettings fSettings;
        TempoFollower fTempo;
        std::unique_ptr<ABeatClock> fBeatClock;
        std::unique_ptr<AHardwareFileManager> fManager;
        std::unique_ptr<ASong> fSong;
        std::unique_ptr<ATransport> fTransport;
    };
}

TEST_F(FactorySongPlayback, TheDemoSongEndsWhereItsEntriesTemposAndRepeatsPutItsEnd)
{
    fSong = std::make_unique<ASong>(AHardwareFile(kDemoSong, fManager->GetApplicationDataFilesystem()));
    ASSERT_TRUE(fSong->Load());
    fSong->LoadData();
    double expected = 0.0;
    for (int i = 0; i + 1 < fSong->GetPatternCount(); ++i)
    {
        ASong::APatternEntry* entry = fSong->GetPatternByIndex(i);
        ASSERT_TRUE(entry->IsLoaded()) << i;
        expected += static_cast<double>(entry->GetPattern().LengthInFrames(false)) * entry->GetRepeatCount();
    }
    fSong->RunDeferredWork();
    fTransport = std::make_unique<ATransport>();
    ATransport::SetCurrent(fTransport.get());
    fTransport->SetMedia(fSong.get());
    fSong->RunDeferredWork();
    fTransport->Start(true);

    // The song stops the engine at its end; the work it leaves is done between cycles, as
    // the program's timer does.
    long frames = 0;
    const long limit = static_cast<long>(expected) + 10 * 44100;
    while (!Core::Stopped() && frames < limit)
    {
        Drive(512);
        frames += 512;
        fSong->RunDeferredWork();
    }
    EXPECT_TRUE(Core::Stopped()) << "the song stopped itself";
    // A 12/8 entry after 4/4 ones once played its first bar in 4/4 and the song ended a
    // second early. The end is noticed in the block that holds it: two blocks of slack.
    EXPECT_NEAR(expected, static_cast<double>(frames), 1024.0) << "frames played";
}
