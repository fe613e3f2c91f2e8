// Song mode through the firmware: its screens and soft keys, editing entries and their
// repeats, playing with its MIDI realtime messages, refusals and prompts, the song files, the
// "SongModeController" node and the saved mode state across a restart.

#include "EditableObjectTestSupport.h"
#include "MidiTestSupport.h"
#include "SongTestSupport.h"

#include "base/files/AFileMessage.h"
#include "base/messages/ABroadcaster.h"
#include "base/messages/AIntMessage.h"
#include "base/xml/XmlFile.h"
#include "engine/core/engine/AVozozuzuClock.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/core/facade/Core.h"
#include "firmware/midi/ATimeSignature.h"
#include "firmware/modes/model/pattern/file/APatternFile.h"
#include "firmware/modes/song/ASongModeController.h"
#include "firmware/modes/song/screens/AAuditionSongScreen.h"
#include "firmware/modes/song/screens/AEditSongScreen.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <tuple>
#include <string>
#include <vector>

using namespace EditableTest;

namespace
{
    // The engine, beat clock, settings and MIDI output of the MIDI tests, without their event
    // log on the screen stack.
    class Harness : public MidiTest::Fixture
    {
    public:
        void TestBody() override {}
        void Up()
        {
            SetUp();
            fEvents.reset();
            fMidi.AddDevice("Out", false, true);
            fOutput->Open("Out");
            fMidi.SetTime(1000);
            fSettings.SetMidiClockOut(ASystemSettings::kClockOutMidiClock);
        }
        void Down() { TearDown(); }
        void Render(long frames)
        {
            for (long done = 0; done < frames; done += 512)
                Drive(512);
        }
        // Plays `blocks` blocks of 10 ms, the MIDI clock and its port timer following.
        void Play(int blocks)
        {
            for (int block = 0; block < blocks; ++block)
            {
                fMidi.SetTime(fMidi.Time() + 10);
                Drive(441);
                fTimer.NotifyClients(0);
            }
        }
        // Runs `action` while another thread renders, for what waits for the engine to stop.
        template <class Action>
        void WhileRendering(Action action)
        {
            std::atomic<bool> done{false};
            std::thread host([this, &done] {
                while (!done)
                {
                    Drive(128);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
            action();
            done = true;
            host.join();
        }
        // The notes (status 0x80 to 0x9F) sent so far, as status and note.
        std::vector<std::pair<int, int>> Notes()
        {
            std::vector<std::pair<int, int>> notes;
            for (const InMemoryMidiSystem::Sent& message : fMidi.SentMessages())
                if ((message.message & 0xE0) == 0x80)
                    notes.emplace_back(static_cast<int>(message.message & 0xFF),
                                       static_cast<int>((message.message >> 8) & 0xFF));
            fMidi.ClearSent();
            return notes;
        }
        // The status bytes sent so far.
        std::vector<int> Statuses()
        {
            SendAllQueued();
            std::vector<int> statuses;
            for (const InMemoryMidiSystem::Sent& message : fMidi.SentMessages())
                statuses.push_back(static_cast<int>(message.message & 0xFF));
            fMidi.ClearSent();
            return statuses;
        }
    };

    // The song mode node of the settings document, as the next start reads it.
    struct SettingsProbe
    {
        static constexpr const char* kPersistentSettingsNode = ASongModeController::kPersistentSettingsNode;
        bool ReadPersistentSettings(TiXmlNode& node)
        {
            TiXmlPrinter printer;
            node.Accept(&printer);
            fText = printer.Str();
            return true;
        }
        void UseDefaultSettings() { fText.clear(); }
        std::string fText;
    };

    class SongModeTest : public EditableFixture
    {
    protected:
        void SetUp() override
        {
            EditableFixture::SetUp();
            fHarness.Up();
            // The settings document's folder, as the program's start-up makes it.
            StoreTest::MakeFolder(std::filesystem::path(Manager().SettingsFileLocation()).parent_path());
            StoreTest::MakeFolder(Factory() + "/songs");
            std::filesystem::copy_file(std::string(TANDOR_SOURCE_FACTORY_DIR) + "/songs/NewSong.tnsn",
                                       Factory() + "/songs/NewSong.tnsn");
        }
        void TearDown() override
        {
            CloseEverything();
            fHarness.Down();
            EditableFixture::TearDown();
        }

        // A pattern file patterns/<name>.tnpt on the user store: one bar, kicks at the ticks.
        AHardwareFile UserPattern(const std::string& name, std::initializer_list<int32_t> ticks)
        {
            APattern pattern = SongTest::OneBar(name, ticks);
            const AHardwareFile file("patterns/" + name + ".tnpt", User());
            EXPECT_TRUE(APatternFile::SaveToFile(&pattern, file));
            return file;
        }
        // A song file songs/<name>.tnsn on the user store with the entries given.
        AHardwareFile UserSong(const std::string& name, std::initializer_list<ASong::APatternEntry> entries)
        {
            const AHardwareFile file("songs/" + name + ".tnsn", User());
            ASong song(file);
            SongTest::Fill(song, entries);
            EXPECT_TRUE(song.Save(false));
            return file;
        }
        ASongModeController* Start()
        {
            auto* mode = new ASongModeController(nullptr);
            mode->Activate();
            Pump();
            Draw();
            return mode;
        }
        ASongModeController* Mode() { return dynamic_cast<ASongModeController*>(Firmware().TopmostModeController()); }
        std::vector<std::string> Labels()
        {
            auto* screen = dynamic_cast<AScreen*>(Firmware().TopScreen());
            std::vector<std::string> labels;
            for (int key = 0; key < 4; ++key)
                labels.push_back(screen != nullptr ? screen->FButtonLabel(AScreen::FButtonIndex(key)) : "?");
            return labels;
        }
        std::string EditCell(unsigned long row, unsigned long column)
        {
            AEditSongScreen* screen = Top<AEditSongScreen>();
            return screen != nullptr ? screen->PatternTable().CellAt(row, column)->Text() : "(no edit screen)";
        }
        std::string AuditionCell(unsigned long row, unsigned long column)
        {
            AAuditionSongScreen* screen = Top<AAuditionSongScreen>();
            return screen != nullptr ? screen->PatternTable().CellAt(row, column)->Text() : "(no audition screen)";
        }
        void Leave()
        {
            CloseEverything();
        }
        Harness fHarness;
    };

    TEST_F(SongModeTest, WithoutSongsTheNewSongIsAuditioned)
    {
        ASongModeController* mode = Start();
        ASSERT_NE(nullptr, Top<AAuditionSongScreen>());
        EXPECT_EQ((std::vector<std::string>{"File", "Edit", "New", "Browse"}), Labels());
        EXPECT_EQ("NewSong", Top<AAuditionSongScreen>()->SongName().Text());
        EXPECT_EQ(">> Start", AuditionCell(0, 1));
        EXPECT_EQ(">> End", AuditionCell(1, 1));
        EXPECT_EQ(-1, mode->SongIndex());
        EXPECT_EQ(ASongModeController::kSongNameIndex, mode->SelectedPropertyIndex());
        EXPECT_FALSE(mode->Song()->Writable());
        EXPECT_FALSE(mode->Song()->IsDirty());
        // Cursor moves alternate between the song name and the soft keys.
        Post(CursorStep, 1);
        EXPECT_EQ(0, mode->SelectedPropertyIndex());
        Post(CursorStep, -1);
        EXPECT_EQ(ASongModeController::kSongNameIndex, mode->SelectedPropertyIndex());
        // Play on a song of its end entry alone is taken and plays nothing.
        Post(Play);
        EXPECT_FALSE(mode->Transport().Started());
    }

    TEST_F(SongModeTest, EditingEntriesAndTheirRepeats)
    {
        const AHardwareFile groove = UserPattern("Groove", {0, 96});
        ASongModeController* mode = Start();
        Post(Edit);
        ASSERT_NE(nullptr, Top<AEditSongScreen>());
        EXPECT_EQ((std::vector<std::string>{"Start", "End", "Add", "Delete"}), Labels());
        EXPECT_EQ(-17, mode->SelectedPropertyIndex());
        EXPECT_EQ("< New >", EditCell(0, 1));
        // A file given to the "< New >" row makes it an entry and adds a new end.
        Dispatch(AFirmwareEvent(ChangeFile, new AFileMessage(groove), 0, nullptr, kNoModifiers));
        Draw();
        EXPECT_EQ("1", EditCell(0, 0));
        EXPECT_EQ("Groove", EditCell(0, 1));
        EXPECT_EQ("1", EditCell(0, 2));
        EXPECT_EQ("< New >", EditCell(1, 1));
        EXPECT_TRUE(mode->Song()->IsDirty());
        // The repeat wheel: 1 to 99, ten at a time with shift.
        Post(CursorStep, 1);
        EXPECT_EQ(-16, mode->SelectedPropertyIndex());
        const struct
        {
            float delta;
            FirmwareEventModifiers modifiers;
            const char* repeat;
        } steps[] = {{1, kNoModifiers, "2"},      {1, kShiftKeyPressed, "12"}, {-1, kCursorDialPressed, "2"},
                     {-1, kShiftKeyPressed, "1"}, {-1, kNoModifiers, "1"}};
        for (const auto& step : steps)
        {
            PostData(DataStep, step.delta, step.modifiers);
            EXPECT_EQ(step.repeat, EditCell(0, 2)) << step.delta << " " << step.modifiers;
        }
        for (int i = 0; i < 11; ++i)
            PostData(DataStep, 1, kShiftKeyPressed);
        EXPECT_EQ("99", EditCell(0, 2));
        // INSERT/COPY on the part cell copies, a second press pastes before the selection.
        Post(CursorStep, -2);
        EXPECT_EQ(-18, mode->SelectedPropertyIndex());
        Post(InsertCopy);
        EXPECT_TRUE(mode->HasCopiedEntry());
        Post(InsertCopy);
        EXPECT_EQ("Groove", EditCell(0, 1));
        EXPECT_EQ("Groove", EditCell(1, 1));
        EXPECT_EQ("< New >", EditCell(2, 1));
        EXPECT_EQ(3, mode->Song()->GetPatternCount());
        // F4 deletes the selected entry; the end entry stays.
        SoftKey(3);
        SoftKey(3);
        SoftKey(3);
        EXPECT_EQ(1, mode->Song()->GetPatternCount());
        EXPECT_EQ("< New >", EditCell(0, 1));
    }

    TEST_F(SongModeTest, PlayAndStopSendMidiRealtime)
    {
        const AHardwareFile one = UserPattern("One", {0});
        UserSong("Short", {SongTest::FileEntry(one, 1)});
        ASongModeController* mode = Start();
        EXPECT_EQ("Short", Top<AAuditionSongScreen>()->SongName().Text());
        fHarness.Statuses();
        Post(Stop);
        EXPECT_EQ((std::vector<int>{0xFC}), fHarness.Statuses());
        Post(Play);
        EXPECT_TRUE(mode->Transport().Started());
        EXPECT_EQ((std::vector<int>{0xFA}), fHarness.Statuses());
        // Each beat shows the entry's current repeat while playing.
        ABroadcaster::BroadcastMessage(kMsgBeat, AEnvelope(new AIntMessage(1)));
        EXPECT_EQ("1", AuditionCell(1, 3));
        Post(Play);
        EXPECT_TRUE(mode->Transport().Started());
        Post(Stop);
        EXPECT_FALSE(mode->Transport().Started());
        EXPECT_EQ((std::vector<int>{0xFC}), fHarness.Statuses());
        EXPECT_EQ("", AuditionCell(1, 3));
    }

    // A stop leaves no outside note sounding: the note-offs of the external notes it cut short
    // go out with it, and nothing queued before it goes out after.
    TEST_F(SongModeTest, StopEndsTheExternalNotesItLeavesSounding)
    {
        APattern held = SongTest::OneBar("Held", {0});
        for (const auto& [note, on, off] : {std::tuple<int, int32_t, int32_t>{50, 0, 300}, {52, 48, 360}})
        {
            ANoteEvent start(note, 1.0f, on, -1, 0, ANoteEvent::kNoDuration);
            ANoteEvent end(note, 0.0f, off, -1, 0, ANoteEvent::kNoDuration);
            held.Track(8).AddNoteEvent(start, false);
            held.Track(8).AddNoteEvent(end, false);
        }
        const AHardwareFile file("patterns/Held.tnpt", User());
        ASSERT_TRUE(APatternFile::SaveToFile(&held, file));
        UserSong("Held", {SongTest::FileEntry(file, 2)});
        ASongModeController* mode = Start();
        Post(Play);
        ASSERT_TRUE(mode->Transport().Started());
        // A quarter note and a half in: both notes sound.
        fHarness.Play(40);
        EXPECT_EQ((std::vector<std::pair<int, int>>{{0x98, 50}, {0x98, 52}}), fHarness.Notes());
        fHarness.WhileRendering([this] { Post(Stop); });
        EXPECT_FALSE(mode->Transport().Started());
        auto ended = fHarness.Notes();
        std::sort(ended.begin(), ended.end());
        EXPECT_EQ((std::vector<std::pair<int, int>>{{0x88, 50}, {0x88, 52}}), ended);
        fHarness.Play(300);
        EXPECT_TRUE(fHarness.Notes().empty());
    }

    TEST_F(SongModeTest, SeeksFindTheEntryAndRepeatInTicksAndFrames)
    {
        const AHardwareFile a = UserPattern("A", {0});
        const AHardwareFile b = UserPattern("B", {0});
        UserSong("Seek", {SongTest::FileEntry(a, 2), SongTest::FileEntry(b, 1)});
        ASongModeController* mode = Start();
        ASong* song = mode->Song();
        ASSERT_EQ(3 * SongTest::kBarTicks, song->LengthInTicks(false));
        const float bar = static_cast<float>(SongTest::kBarTicks * SongTest::kFramesPerTick);
        const struct
        {
            const char* name;
            float ticks;
            unsigned frames;
            int entry;
            int repeat;
        } cases[] = {
            {"first tick", 1.0f, 0, 0, 1},
            {"second repeat", SongTest::kBarTicks + 100.0f, 0, 0, 2},
            {"second entry", 2 * SongTest::kBarTicks + 5.5f, 0, 1, 1},
            {"the song's length", 3 * SongTest::kBarTicks, 0, 2, 1},
            {"beyond", 9 * SongTest::kBarTicks, 0, 2, 1},
            {"frames in the second repeat", 0.0f, static_cast<unsigned>(bar * 1.5f), 0, 2},
            {"frames in the second entry", 0.0f, static_cast<unsigned>(bar * 2.25f), 1, 1},
            {"frames beyond", 0.0f, static_cast<unsigned>(bar * 4.0f), 2, 1},
        };
        for (const auto& c : cases)
        {
            if (c.frames != 0)
                mode->HandleSeekToSample(c.frames, false);
            else
                mode->HandleSeekToTick(c.ticks, false);
            EXPECT_EQ(c.entry, song->GetCurrentPatternIndex()) << c.name;
            EXPECT_EQ(c.repeat, song->GetCurrentPattern()->GetCurrentRepeat()) << c.name;
            EXPECT_FALSE(mode->Transport().Started()) << c.name;
        }
        // Stepping: forward stops at the end entry, backward at the first entry.
        Post(SeekToBeginning);
        EXPECT_EQ(0, song->GetCurrentPatternIndex());
        for (int i = 0; i < 4; ++i)
            Post(SeekForward);
        EXPECT_EQ(2, song->GetCurrentPatternIndex());
        for (int i = 0; i < 4; ++i)
            Post(SeekBackward);
        EXPECT_EQ(0, song->GetCurrentPatternIndex());
    }

    // A seek while playing (a MIDI song position) restarts as play does: the engine's clock
    // still takes the meter of each entry the song reaches.
    TEST_F(SongModeTest, AfterASeekWhilePlayingTheEngineClockFollowsEachEntrysMeter)
    {
        const AHardwareFile a = UserPattern("A", {0});
        APattern eighths = SongTest::OneBar("B", {0});
        eighths.SetTimeSignature(ATimeSignature::kSixEight, false);
        const AHardwareFile b("patterns/B.tnpt", User());
        ASSERT_TRUE(APatternFile::SaveToFile(&eighths, b));
        UserSong("Meters", {SongTest::FileEntry(a, 1), SongTest::FileEntry(b, 1)});
        ASongModeController* mode = Start();
        Post(Play);
        ASSERT_TRUE(mode->Transport().Started());
        mode->HandleSeekToTick(10.0f, true);
        ASSERT_TRUE(mode->Transport().Started());
        AVozozuzuClock* clock = Core::GetEngine()->GetTickClock();
        EXPECT_EQ(4, clock->GetBeatsPerMeasure());
        // Into the second entry.
        fHarness.Render(static_cast<long>((SongTest::kBarTicks + 48) * SongTest::kFramesPerTick));
        EXPECT_EQ(6, clock->GetBeatsPerMeasure());
        EXPECT_EQ(3, clock->GetMeterDenominator());
        Post(Stop);
    }

    TEST_F(SongModeTest, AnEntryWithoutAPatternCannotOpenPatternMode)
    {
        ASongModeController* mode = Start();
        EXPECT_FALSE(mode->WantsChildMode(AModeController::Pattern));
        EXPECT_EQ("The selected entry does not have a pattern.\n\nSeek to another pattern or set the pattern for this "
                  "entry, then try again.\n",
                  TopMessage());
        EXPECT_TRUE(mode->WantsChildMode(AModeController::Export));
        CloseEverything();
        // With a song, the export key opens export mode as song mode's child.
        Start();
        Post(ExportMode);
        EXPECT_EQ((std::vector<AModeController::MajorMode>{AModeController::Song, AModeController::Export}), Chain());
    }

    TEST_F(SongModeTest, SavingTheNewSongAsksForANameAndIsRememberedAcrossARestart)
    {
        const AHardwareFile one = UserPattern("One", {0});
        ASongModeController* mode = Start();
        Post(Edit);
        mode->SetPatternFileForCurrentSlot(one);
        Post(Save);
        EXPECT_EQ("Enter a name for the new song.", SavePrompt());
        TypeName("Mine");
        SoftKey(0);
        Pump();
        ASSERT_TRUE(std::filesystem::exists(UserPath() + "/songs/Mine.tnsn"));
        EXPECT_EQ("Mine", mode->Song()->File().GetFileBaseName());
        EXPECT_FALSE(mode->Song()->IsDirty());
        Leave();
        // The settings node remembers it: the next start opens it.
        mode = Start();
        EXPECT_EQ("Mine", Top<AAuditionSongScreen>()->SongName().Text());
        EXPECT_EQ("One", AuditionCell(1, 1));
        EXPECT_EQ(0, mode->SongIndex());
    }

    TEST_F(SongModeTest, ADamagedSongIsRefusedWithAMessage)
    {
        StoreTest::Touch(UserPath() + "/songs/Broken.tnsn", "<SongData><PatternArray/></SongData>");
        ASongModeController* mode = Start();
        EXPECT_EQ("The song Broken could not be loaded.", TopMessage());
        // The new song stands in.
        ASSERT_NE(nullptr, mode->Song());
        EXPECT_EQ("NewSong", mode->Song()->File().GetFileBaseName());
    }

    // The last song damaged since, or with an entry naming a file that is no pattern: what the
    // LCD says, once, which song opens, which entries show as missing and what the settings keep
    // naming. The load rewrites nothing on disk.
    TEST_F(SongModeTest, WhatTheLastSongSaysAndWhatTheSettingsKeep)
    {
        const AHardwareFile one = UserPattern("One", {0});
        const AHardwareFile two = UserPattern("Two", {96});
        const AHardwareFile bad("patterns/Bad.tnpt", User());
        StoreTest::Touch(UserPath() + "/patterns/Bad.tnpt", "<Pattern><TrackList><Track>");
        const AHardwareFile gone("patterns/Gone.tnpt", User());
        const AHardwareFile last = UserSong("Last", {SongTest::FileEntry(one), SongTest::FileEntry(two)});
        const std::string lastPath = UserPath() + "/songs/Last.tnsn";
        const std::string whole = ReadFile(lastPath);
        // The song with a middle entry naming that file.
        const auto between = [&](const AHardwareFile& file) {
            UserSong("Last", {SongTest::FileEntry(one), SongTest::FileEntry(file), SongTest::FileEntry(two)});
            const std::string text = ReadFile(lastPath);
            EXPECT_TRUE(TestSupport::WriteTextFile(lastPath, whole));
            return text;
        };
        std::string deep = "<SongData><PatternArray>";
        for (int i = 0; i < 100000; ++i)
            deep += "<ArrayItem>";
        const std::string unreadable = "The song Last could not be loaded.";
        const struct
        {
            const char* what;
            std::string text;
            std::string said;
            bool opens;   // the song itself opens, else the new song stands in
            bool missing; // its middle entry shows as a missing pattern and is not loaded
        } cases[] = {
            {"cut short", whole.substr(0, whole.size() / 2), unreadable, false, false},
            {"nested too deeply", deep, unreadable, false, false},
            {"a pattern in its place", ReadFile(UserPath() + "/patterns/One.tnpt"), unreadable, false, false},
            {"an entry naming the song itself", between(last), "", true, true},
            {"an entry naming a damaged pattern", between(bad), "", true, true},
            {"an entry naming a missing pattern", between(gone), "", true, true},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.what);
            // The settings name the song while it still reads.
            ASSERT_TRUE(TestSupport::WriteTextFile(lastPath, whole));
            ASSERT_TRUE(Start()->SelectSongPath(last));
            Leave();

            ASSERT_TRUE(TestSupport::WriteTextFile(lastPath, c.text));
            testing::internal::CaptureStderr();
            testing::internal::CaptureStdout();
            ASongModeController* mode = Start();
            testing::internal::GetCapturedStdout();
            testing::internal::GetCapturedStderr();
            EXPECT_EQ(c.said, TopMessage());
            if (!c.said.empty())
                SoftKey(3);
            EXPECT_EQ("", TopMessage()); // said once
            ASSERT_NE(nullptr, mode->Song());
            EXPECT_EQ(c.opens ? "Last" : "NewSong", mode->Song()->File().GetFileBaseName());
            if (c.opens)
            {
                const bool missing[] = {false, c.missing, false};
                for (int i = 0; i < 3; ++i)
                {
                    EXPECT_EQ(!missing[i], mode->Song()->GetPatternByIndex(i)->IsLoaded()) << i;
                    EXPECT_EQ(missing[i] ? kDisplayColorRed : kDisplayColorWhite,
                              Top<AAuditionSongScreen>()->PatternTable().CellAt(static_cast<unsigned long>(i + 1), 1)->TextColor())
                        << i;
                }
                // The song plays on past the missing entry: a bar and a half in, the third plays.
                Post(Play);
                ASSERT_TRUE(mode->Transport().Started());
                fHarness.Render(static_cast<long>(1.5 * SongTest::kBarTicks * SongTest::kFramesPerTick));
                EXPECT_EQ(2, mode->Song()->GetCurrentPatternIndex());
                fHarness.WhileRendering([this] { Post(Stop); });
            }
            Leave();

            SettingsProbe kept;
            Manager().ReadPersistentSettings(&kept);
            EXPECT_NE(std::string::npos, kept.fText.find("<FilePath>songs/Last.tnsn</FilePath>")) << kept.fText;
            EXPECT_EQ(c.text, ReadFile(lastPath));
        }
    }

    // 5,000 blocks of 60 open elements, each followed by a declaration whose quoted value holds
    // their 60 end tags: a parser that takes it in nests 300,000 deep. Refused like any damage.
    TEST_F(SongModeTest, ASongThatWouldNestTooDeeplyIsRefusedWithAMessage)
    {
        std::string hostile = "<?xml version=\"1.0\"?>\n<SongData><PatternArray/><PresetMap/>";
        for (int block = 0; block < 5000; ++block)
        {
            for (int i = 0; i < 60; ++i)
                hostile += "<a>";
            hostile += "<?xml version='>";
            for (int i = 0; i < 60; ++i)
                hostile += "</a>";
            hostile += "'?>";
        }
        hostile += "</SongData>\n";
        StoreTest::Touch(UserPath() + "/songs/Hostile.tnsn", hostile);
        ASongModeController* mode = Start();
        EXPECT_EQ("The song Hostile could not be loaded.", TopMessage());
        ASSERT_NE(nullptr, mode->Song());
        EXPECT_EQ("NewSong", mode->Song()->File().GetFileBaseName());
    }

    TEST_F(SongModeTest, FileKeysAreHandledOnceSongModeActed)
    {
        ASongModeController* mode = Start();
        for (FirmwareEventType type : {Rename, New, UserDataPathChange})
        {
            EXPECT_TRUE(mode->HandleEvent(AFirmwareEvent(type, nullptr, 0, nullptr, kNoModifiers)))
                << AFirmwareEvent::TypeString(type);
            CloseEverything();
            mode = Start();
        }
    }

    TEST_F(SongModeTest, TheModeStateComesBackCleanAndReadOnly)
    {
        const AHardwareFile one = UserPattern("One", {0, 192});
        const AHardwareFile gone("patterns/Gone.tnpt", User());
        UserSong("Kept", {SongTest::FileEntry(one, 3), SongTest::FileEntry(gone, 2)});
        ASongModeController* mode = Start();
        TiXmlElement state("State");
        mode->WriteState(state);
        Leave();
        // The pattern file goes away: the state still holds its contents.
        std::filesystem::remove(UserPath() + "/patterns/One.tnpt");
        mode = Start();
        const TiXmlElement* modeElement = state.FirstChildElement("Mode");
        ASSERT_NE(nullptr, modeElement);
        EXPECT_STREQ("Song", modeElement->Attribute("name"));
        ASSERT_TRUE(mode->ApplyModeState(*modeElement));
        ASong* song = mode->Song();
        EXPECT_EQ("Onex3,Gonex2,x1", SongTest::Names(*song));
        EXPECT_TRUE(song->GetPatternByIndex(0)->IsLoaded());
        EXPECT_EQ(2u, song->GetPatternByIndex(0)->GetPattern().Track(0).NoteEventCount());
        EXPECT_FALSE(song->GetPatternByIndex(1)->IsLoaded());
        EXPECT_FALSE(song->IsDirty());
        EXPECT_FALSE(song->Writable());
        // The pattern that cannot be loaded is shown in red and stays in the song.
        Draw();
        EXPECT_EQ(kDisplayColorRed, Top<AAuditionSongScreen>()->PatternTable().CellAt(2, 1)->TextColor());
    }

    // The entries of one pattern file share it; an external clock's tempo goes to the current
    // entry alone and the song file stays as it was. The saved mode state brings back each
    // entry's own pattern, and the entries saved alike share one again.
    TEST_F(SongModeTest, EntriesSharingAPatternKeepTheirOwnThroughTempoAndTheModeState)
    {
        const AHardwareFile one = UserPattern("One", {0, 192});
        const AHardwareFile two = UserPattern("Two", {96});
        UserSong("Shared", {SongTest::FileEntry(one, 1), SongTest::FileEntry(two, 1), SongTest::FileEntry(one, 2),
                            SongTest::FileEntry(one, 1)});
        ASongModeController* mode = Start();
        ASong* song = mode->Song();
        auto shares = [&song](int a, int b) {
            return song->GetPatternByIndex(a)->SharesPatternWith(*song->GetPatternByIndex(b));
        };
        auto tempos = [&song] {
            std::vector<float> tempos;
            for (int i = 0; i < 4; ++i)
                tempos.push_back(song->GetPatternByIndex(i)->GetPattern().Tempo());
            return tempos;
        };
        EXPECT_TRUE(shares(0, 2));
        EXPECT_TRUE(shares(0, 3));
        EXPECT_FALSE(shares(0, 1));
        const std::string songPath = UserPath() + "/songs/Shared.tnsn";
        ASSERT_TRUE(song->Save(true));
        const std::string written = ReadFile(songPath);

        song->SetPatternByIndex(2);
        mode->SetTempo(90.0f);
        EXPECT_EQ((std::vector<float>{120.0f, 120.0f, 90.0f, 120.0f}), tempos());
        EXPECT_TRUE(shares(0, 3));
        EXPECT_FALSE(shares(0, 2));
        EXPECT_EQ(5 * SongTest::kBarTicks, song->LengthInTicks(false));
        // The song file names the entries' files as before.
        ASSERT_TRUE(song->Save(true));
        EXPECT_EQ(written, ReadFile(songPath));

        TiXmlElement state("State");
        mode->WriteState(state);
        Leave();
        mode = Start();
        const TiXmlElement* modeElement = state.FirstChildElement("Mode");
        ASSERT_NE(nullptr, modeElement);
        ASSERT_TRUE(mode->ApplyModeState(*modeElement));
        song = mode->Song();
        EXPECT_EQ("Onex1,Twox1,Onex2,Onex1,x1", SongTest::Names(*song));
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(song->GetPatternByIndex(i)->IsLoaded()) << i;
        EXPECT_EQ((std::vector<float>{120.0f, 120.0f, 90.0f, 120.0f}), tempos());
        EXPECT_TRUE(shares(0, 3));
        EXPECT_FALSE(shares(0, 2));
        EXPECT_FALSE(shares(0, 1));
        EXPECT_EQ(1u, song->GetPatternByIndex(1)->GetPattern().Track(0).NoteEventCount());
        EXPECT_EQ(2u, song->GetPatternByIndex(3)->GetPattern().Track(0).NoteEventCount());
    }
}
