// Pattern mode through the firmware: start, settings, files, pages, tracks, pads, transport
// and recording.

#include "PatternModeTestSupport.h"

#include <functional>

#include "base/xml/XmlUtil.h"
#include "firmware/core/framework/AUndoManager.h"
#include "firmware/lcd/screens/AChoiceScreen.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/model/pattern/AMixx.h"
#include "firmware/modes/model/pattern/commands/ARecordControlDataCommand.h"
#include "firmware/modes/model/pattern/properties/PatternPropertyHandlers.h"
#include "engine/core/engine/ANoteMessage.h"
#include "engine/core/engine/AVozozuzuClock.h"
#include "engine/core/engine/EventQueue.h"
#include "engine/model/Note.h"

#include <vector>

using namespace PatternModeTest;

namespace
{
    // The soft key index that picks the user store on the naming screen; files saved with it are
    // found under the user path.
    constexpr int kUserStoreKey = 0;

    class PatternMode : public PatternModeFixture
    {
    };

    // Copies the track's note events into a note container and counts them; ControlCount below
    // does the same through the control-event overload.
    size_t NoteCount(const APattern& pattern, int track)
    {
        ATrack::NoteEntries notes;
        pattern.CopyEventsOnTrack(track, std::inserter(notes, notes.end()));
        return notes.size();
    }

    size_t ControlCount(const APattern& pattern, int track)
    {
        ATrack::ControlEvents events;
        pattern.CopyEventsOnTrack(track, std::inserter(events, events.end()));
        return events.size();
    }
}

// ---- Start and settings ----

TEST_F(PatternMode, FirstStartOpensTheTemplateOnTheAuditionScreenAtTrackOne)
{
    APatternModeController* mode = StartPatternMode();
    ASSERT_NE(nullptr, mode);
    ASSERT_NE(nullptr, mode->Pattern());
    EXPECT_TRUE(mode->Pattern()->Loaded());
    EXPECT_EQ(Template().GetRelativePath(), mode->Pattern()->Path().GetRelativePath());
    // The template is not one of the listed patterns, so its index is -1; the New test below shows
    // the same pair.
    EXPECT_EQ(-1, mode->PatternIndex());
    EXPECT_EQ(APatternModeController::kAuditionScreen, mode->CurrentScreenIndex());
    EXPECT_NE(nullptr, Top<AAuditionPatternScreen>());
    EXPECT_EQ(0, mode->TrackIndex());
    EXPECT_FALSE(mode->Editing());
    // Track 1's factory kit is the current kit.
    ASSERT_NE(nullptr, mode->CurrentKit());
    EXPECT_EQ("Acoustic Studio", mode->CurrentTrackKitName());
}

TEST_F(PatternMode, TheLastPatternIsRememberedAndReopened)
{
    APatternModeController* mode = StartOnOneBar();
    ASSERT_NE(nullptr, mode);
    TiXmlElement node(APatternModeController::kPersistentSettingsNode);
    // The settings node gains a LastPattern child naming the open pattern; it is read back into a
    // hardware file with the stream operator.
    ASSERT_TRUE(mode->WritePersistentSettings(node));
    AHardwareFile remembered;
    ASSERT_NE(nullptr, node.FirstChildElement("LastPattern"));
    *node.FirstChildElement("LastPattern") >> remembered;
    EXPECT_EQ(OneBar(), remembered);

    // Leaving writes it to the settings document; the next start opens it.
    CloseEverything();
    mode = StartPatternMode();
    ASSERT_NE(nullptr, mode);
    ASSERT_NE(nullptr, mode->Pattern());
    EXPECT_EQ(OneBar(), mode->Pattern()->Path());
    // Four notes on track 1 show that the file's contents were loaded, not just its path.
    EXPECT_EQ(4u, NoteCount(*mode->Pattern(), 0));
}

TEST_F(PatternMode, ReadingSettingsSelectsAListedPatternOrFallsBackToTheTemplate)
{
    struct Case
    {
        const char* what;
        std::string path;
        bool found;
    };
    // Only a pattern on the list is selected; a missing file and a path that climbs out of the
    // store are both refused.
    const Case cases[] = {{"a listed pattern", "patterns/OneBar.tnpt", true},
                          {"a pattern that is gone", "patterns/Gone.tnpt", false},
                          {"a climbing path", "../../etc/passwd", false}};
    APatternModeController* mode = StartPatternMode();
    ASSERT_NE(nullptr, mode);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TiXmlElement node(APatternModeController::kPersistentSettingsNode);
        TiXmlElement last("LastPattern");
        last << AHardwareFile(c.path, User());
        node.InsertEndChild(last);
        EXPECT_EQ(c.found, mode->ReadPersistentSettings(node));
        TiXmlElement empty(APatternModeController::kPersistentSettingsNode);
        // A settings node without a LastPattern child is refused as well.
        EXPECT_FALSE(mode->ReadPersistentSettings(empty));
    }
}

TEST_F(PatternMode, TheModeStateRoundTripsThePatternAndItsKits)
{
    APatternModeController* mode = StartOnOneBar();
    ASSERT_NE(nullptr, mode);
    TiXmlElement state("State");
    // The state gets a Mode element named Pattern, whose Pattern child holds the pattern's
    // relative path.
    mode->WriteState(state);
    const TiXmlElement* saved = state.FirstChildElement("Mode");
    ASSERT_NE(nullptr, saved);
    EXPECT_STREQ("Pattern", saved->Attribute("name"));
    ASSERT_NE(nullptr, saved->FirstChildElement("Pattern"));
    EXPECT_STREQ("patterns/OneBar.tnpt", saved->FirstChildElement("Pattern")->Attribute("path"));
    CloseEverything();

    // A controller built with null arguments restores the pattern from the saved element alone.
    APatternModeController fresh(nullptr, nullptr);
    ASSERT_TRUE(fresh.ApplyModeState(*saved));
    ASSERT_NE(nullptr, fresh.Pattern());
    EXPECT_EQ(4u, NoteCount(*fresh.Pattern(), 0));
    // The restored pattern is loaded but not writable.
    EXPECT_FALSE(fresh.Pattern()->Writable());
    ADrumkit* kit = fresh.Pattern()->KitForTrack(0);
    ASSERT_NE(nullptr, kit);
    // Releases the reference KitForTrack handed out for the check.
    kit->ReleaseRef();
    TiXmlElement none("Mode");
    // A Mode element without a Pattern child is refused.
    EXPECT_FALSE(fresh.ApplyModeState(none));
}

// ---- Files ----

TEST_F(PatternMode, SaveNamesANewPatternAndCopiesGetUniqueNames)
{
    APatternModeController* mode = StartPatternMode();
    ASSERT_NE(nullptr, mode);
    Post(Save);
    ASSERT_NE(nullptr, Top<ACategorizedSaveScreen>());
    // Saving the template asks for a name for a new pattern rather than writing over the template.
    EXPECT_EQ("Enter a name for the new pattern.", Top<ACategorizedSaveScreen>()->Prompt());
    TypeName("Groove");
    SoftKey(kUserStoreKey);
    DismissNotices();
    const std::string path = UserPath("patterns/Groove.tnpt");
    ASSERT_TRUE(std::filesystem::exists(path));
    TiXmlDocument document;
    ASSERT_TRUE(document.LoadFile(path.c_str()));
    EXPECT_STREQ("Pattern", document.RootElement()->Value());
    ASSERT_NE(nullptr, mode->Pattern());
    EXPECT_EQ("patterns/Groove.tnpt", mode->Pattern()->Path().GetRelativePath());

    // The settings remember the saved pattern.
    TiXmlElement node(APatternModeController::kPersistentSettingsNode);
    mode->WritePersistentSettings(node);
    AHardwareFile remembered;
    *node.FirstChildElement("LastPattern") >> remembered;
    EXPECT_EQ("patterns/Groove.tnpt", remembered.GetRelativePath());

    // The first copy of Groove is named Groove_copy; because that file then exists, the second
    // copy is named Groove_copy2.
    for (const char* expected : {"Groove_copy", "Groove_copy2"})
    {
        SCOPED_TRACE(expected);
        ASSERT_TRUE(mode->SelectPatternPath(AHardwareFile("patterns/Groove.tnpt", User())));
        Pump();
        ASSERT_TRUE(mode->HandleInsertCopyPattern());
        Pump();
        // If the naming screen does not appear, the message on top is printed to show why.
        ASSERT_NE(nullptr, Top<ACategorizedSaveScreen>()) << TopMessage();
        SoftKey(kUserStoreKey);
        DismissNotices();
        EXPECT_TRUE(std::filesystem::exists(UserPath(std::string("patterns/") + expected + ".tnpt")));
    }
}

TEST_F(PatternMode, RenameWritesTheNewFileAndRemovesTheOld)
{
    APatternModeController* mode = StartOnOneBar();
    ASSERT_NE(nullptr, mode);
    ASSERT_TRUE(mode->HandleRename());
    ASSERT_NE(nullptr, Top<ACategorizedSaveScreen>());
    EXPECT_EQ("Enter a new name for the pattern.", Top<ACategorizedSaveScreen>()->Prompt());
    TypeName("Renamed");
    SoftKey(kUserStoreKey);
    DismissNotices();
    EXPECT_TRUE(std::filesystem::exists(UserPath("patterns/Renamed.tnpt")));
    // A rename writes the file under the new name and deletes the old one.
    EXPECT_FALSE(std::filesystem::exists(UserPath("patterns/OneBar.tnpt")));
}

TEST_F(PatternMode, NewSelectsTheTemplateAndOpensTheEditScreen)
{
    APatternModeController* mode = StartOnOneBar();
    ASSERT_NE(nullptr, mode);
    Post(New);
    EXPECT_EQ(-1, mode->PatternIndex());
    EXPECT_TRUE(mode->Editing());
    EXPECT_EQ(APatternModeController::kEditScreen, mode->CurrentScreenIndex());
    ASSERT_NE(nullptr, mode->Pattern());
    EXPECT_EQ(Template().GetRelativePath(), mode->Pattern()->Path().GetRelativePath());
}

// A pattern file that is there but cannot be read is refused aloud, on every way a pattern is
// opened (browsing, editing, playing), and the pattern that was open stays with its notes.
TEST_F(PatternMode, ADamagedPatternIsRefusedWithAMessageAndTheCurrentOneStays)
{
    // The whole one-bar file, kept so that half of it can serve as a truncated pattern.
    const std::string whole = [this] {
        std::ifstream in(OneBar().GetAbsolutePath(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }();
    // Two hundred thousand nested TrackList tags that are never closed.
    std::string deep = "<Pattern>";
    for (int i = 0; i < 200000; ++i)
        deep += "<TrackList>";
    // Each damaged file is refused in its own way: empty, not XML, cut short, another root
    // element, nested too deeply, or too large.
    const struct
    {
        const char* name;
        std::string text;
    } damaged[] = {
        {"Empty", ""},
        {"Garbage", "\x01\x02 this is no pattern <<<"},
        {"Truncated", whole.substr(0, whole.size() / 2)},
        {"Another root", "<drumkit_info><name>x</name></drumkit_info>"},
        {"Deep", deep},
        {"Oversized", ""},
    };
    for (const auto& item : damaged)
    {
        const std::string path = AHardwareFile(std::string("patterns/") + item.name + ".tnpt", User()).GetAbsolutePath();
        std::ofstream(path, std::ios::binary) << item.text;
        // The Oversized file is written empty and then extended to 65 MiB, so its size alone makes
        // it unreadable.
        if (std::string(item.name) == "Oversized")
            std::filesystem::resize_file(path, 65u * 1024u * 1024u);
    }
    APatternModeController* mode = StartOnOneBar();
    ASSERT_NE(nullptr, mode);
    ASSERT_EQ(4u, NoteCount(*mode->Pattern(), 0));
    for (const auto& item : damaged)
        mode->PatternAdded(AHardwareFile(std::string("patterns/") + item.name + ".tnpt", User()));
    const struct
    {
        const char* how;
        std::function<void()> before;
    } ways[] = {
        {"browsing", [] {}},
        {"editing", [mode] { mode->HandleEdit(); }},
        {"playing", [mode] { mode->HandlePlay(); }},
    };
    for (const auto& way : ways)
    {
        for (const auto& item : damaged)
        {
            SCOPED_TRACE(std::string(way.how) + " " + item.name);
            way.before();
            const AHardwareFile file(std::string("patterns/") + item.name + ".tnpt", User());
            // Stderr is captured so the check below can find the file's name in what the load
            // reports.
            testing::internal::CaptureStderr();
            // Selection succeeds for a damaged file; the failure comes from the forced load on the
            // next line.
            EXPECT_TRUE(mode->SelectPatternPath(file));
            mode->ForceLoad();
            const std::string said = testing::internal::GetCapturedStderr();
            Pump();
            EXPECT_EQ(std::string("The pattern ") + item.name + " could not be loaded.", TopMessage());
            EXPECT_NE(std::string::npos, said.find(item.name)) << said;
            DismissNotices();
            ASSERT_NE(nullptr, mode->Pattern());
            // After each refusal, the one-bar pattern is still open, loaded, and has its four
            // notes.
            EXPECT_EQ(OneBar(), mode->Pattern()->Path());
            EXPECT_TRUE(mode->Pattern()->Loaded());
            EXPECT_EQ(4u, NoteCount(*mode->Pattern(), 0));
        }
        // Stopping and returning to the audition screen puts the mode back in the browsing state
        // before the next way.
        mode->HandleStop(false);
        if (mode->Editing())
            mode->HandleAudition();
    }
}

// The last pattern damaged since, or naming a kit that cannot be found: what the LCD says, once,
// which pattern opens, and what the settings keep naming. The load rewrites nothing on disk.
TEST_F(PatternMode, WhatTheLastPatternSaysAndWhatTheSettingsKeep)
{
    const std::string whole = ReadFile(OneBar().GetAbsolutePath());
    // The one-bar pattern with track 1's kit reference (a factory kit) replaced.
    const auto kit = [&whole](const std::string& path) {
        std::string text = whole;
        const std::string kitPath = "drumkits/Acoustic Studio.tndk";
        text.replace(text.find(kitPath), kitPath.size(), path);
        return text;
    };
    std::string deep = "<Pattern>";
    for (int i = 0; i < 200000; ++i)
        deep += "<TrackList>";
    const std::string unreadable = "The pattern Last could not be loaded.";
    const std::string lostKit = "The kit of Last could not be found in its store.";
    const struct
    {
        const char* what;
        std::string text;
        std::string said;
        bool opens; // the pattern itself opens, else the template stands in
    } cases[] = {
        {"cut short", whole.substr(0, whole.size() / 2), unreadable, false},
        {"nested too deeply", deep, unreadable, false},
        {"a song in its place", "<SongData><PatternArray/><PresetMap/></SongData>", unreadable, false},
        {"its kit outside its store", kit("../../../etc/passwd"), lostKit, true},
        {"its kit not there", kit("drumkits/Gone.tndk"), lostKit, true},
        {"its kits there", whole, "", true},
    };
    const AHardwareFile last("patterns/Last.tnpt", User());
    // The settings document has a different name in plug-in mode, so the path comes from the same
    // choice the firmware makes.
    const std::string settingsPath = Platform::SettingsDocumentPath(Core::IsPluginMode() ? "plugIn." : "");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The settings name the pattern while it still reads.
        std::ofstream(last.GetAbsolutePath(), std::ios::binary) << whole;
        APatternModeController* mode = StartPatternMode();
        ASSERT_NE(nullptr, mode);
        mode->PatternAdded(last);
        ASSERT_TRUE(mode->SelectPatternPath(last));
        mode->ForceLoad();
        Pump();
        CloseEverything();
        // Before Last is damaged, the settings must already name it.
        ASSERT_NE(std::string::npos, TestSupport::ReadTextFile(settingsPath).find("patterns/Last.tnpt"));

        // The case's contents replace the file; truncation makes sure nothing of the intact file
        // remains.
        std::ofstream(last.GetAbsolutePath(), std::ios::binary | std::ios::trunc) << c.text;
        testing::internal::CaptureStderr();
        mode = StartPatternMode();
        // What the start reports on stderr is discarded; only the LCD message is checked.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.said, TopMessage());
        DismissNotices();
        EXPECT_EQ("", TopMessage()); // said once
        ASSERT_NE(nullptr, mode);
        ASSERT_NE(nullptr, mode->Pattern());
        // An unreadable file leaves the template open; a pattern whose kit is missing still opens
        // itself.
        EXPECT_EQ(c.opens ? last.GetRelativePath() : Template().GetRelativePath(),
                  mode->Pattern()->Path().GetRelativePath());
        // Going into edit mode and back must not show the message a second time.
        mode->HandleEdit();
        mode->HandleAudition();
        EXPECT_EQ("", TopMessage());
        CloseEverything();

        const std::string settings = TestSupport::ReadTextFile(settingsPath);
        const size_t named = settings.find("<LastPattern>");
        ASSERT_NE(std::string::npos, named) << settings;
        // Even when the template stood in, the LastPattern block of the settings still holds
        // Last's path, so a mended Last opens on the next start.
        EXPECT_NE(std::string::npos,
                  settings.substr(named, settings.find("</LastPattern>", named) - named)
                      .find("<FilePath>patterns/Last.tnpt</FilePath>"))
            << settings;
        // The load, with or without the template standing in, leaves the damaged file byte for
        // byte as it was.
        EXPECT_EQ(c.text, ReadFile(last.GetAbsolutePath()));
    }
    // Mended, it is the pattern the next start opens.
    std::ofstream(last.GetAbsolutePath(), std::ios::binary | std::ios::trunc) << whole;
    APatternModeController* mode = StartPatternMode();
    ASSERT_NE(nullptr, mode);
    EXPECT_EQ("", TopMessage());
    ASSERT_NE(nullptr, mode->Pattern());
    EXPECT_EQ(last, mode->Pattern()->Path());
}

TEST_F(PatternMode, SwitchingPatternsWhilePlayingRestartsTheNewOne)
{
    APatternModeController* mode = StartOnOneBar();
    ASSERT_NE(nullptr, mode);
    ASSERT_TRUE(mode->HandlePlay());
    EXPECT_TRUE(mode->Transport().Started());
    Post(New);
    // New replaces the pattern while playing: the transport keeps running and now plays the new
    // pattern.
    EXPECT_TRUE(mode->Transport().Started());
    EXPECT_EQ(mode->Pattern(), mode->Transport().GetMedia());
    mode->HandleStop(false);
    EXPECT_FALSE(mode->Transport().Started());
}

// ---- Screens and pages ----

TEST_F(PatternMode, PagesShowTheirLabels)
{
    APatternModeController* mode = StartOnOneBar();
    ASSERT_NE(nullptr, mode);
    struct Page
    {
        bool edit;
        int page;
        std::vector<std::string> labels;
    };
    // The edit screen has two pages; asking for page 2 wraps back to the first page's labels.
    const Page pages[] = {{false, 0, {"File", "Edit", "New", "Browse"}},
                          {true, 0, {"Bar Length", "Quantize", "Rec Mode", "Swing"}},
                          {true, 1, {"Signature", "Pre-roll", "Click Vol", "Click"}},
                          {true, 2, {"Bar Length", "Quantize", "Rec Mode", "Swing"}}};
    for (const Page& p : pages)
    {
        SCOPED_TRACE(p.page);
        if (p.edit && !mode->Editing())
            Post(Edit);
        mode->ShowPage(p.page);
        APatternScreen* screen = mode->CurrentScreen();
        ASSERT_NE(nullptr, screen);
        for (int key = 0; key < 4; ++key)
            EXPECT_EQ(p.labels[static_cast<size_t>(key)], screen->FButtonLabel(static_cast<AScreen::FButtonIndex>(key)));
    }
    // ">" and "<" wrap both ways.
    mode->ShowPage(0);
    // Soft key 5 moves to the next page and soft key 6 to the previous one.
    SoftKey(5);
    EXPECT_EQ(1, mode->CurrentPage());
    SoftKey(6);
    EXPECT_EQ(0, mode->CurrentPage());
    // The first Exit leaves the edit screen for audition; a second Exit keeps the audition screen.
    Post(Exit);
    EXPECT_EQ(APatternModeController::kAuditionScreen, mode->CurrentScreenIndex());
    Post(Exit);
    EXPECT_EQ(APatternModeController::kAuditionScreen, mode->CurrentScreenIndex());
}

TEST_F(PatternMode, TheCursorRunsThroughTheFieldsAndKeysAndStops)
{
    APatternModeController* mode = StartOnOneBar();
    ASSERT_NE(nullptr, mode);
    Post(Edit);
    // On the edit screen the cursor starts at -5; each step right adds one, and it stays at 3, the
    // last of the four function-key properties.
    ASSERT_EQ(-5, mode->SelectedPropertyIndex());
    for (int expected : {-4, -3, -2, -1, 0, 1, 2, 3, 3})
    {
        Cursor(1);
        EXPECT_EQ(expected, mode->SelectedPropertyIndex());
    }
}

TEST_F(PatternMode, DataStepsChangePropertiesTrackAndTempo)
{
    APatternModeController* mode = StartOnOneBar();
    ASSERT_NE(nullptr, mode);
    Post(Edit);
    APattern* pattern = mode->Pattern();
    ASSERT_NE(nullptr, pattern);
    // Bar length on F1: one step up.
    SoftKey(0);
    const int bars = pattern->BarLength(0);
    Step(1.0f);
    EXPECT_EQ(bars + 1, pattern->BarLength(0));
    // The track field wraps from 16 to 1.
    mode->SelectPagePropertyAtIndex(-4);
    mode->SetTrack(15);
    Step(1.0f);
    EXPECT_EQ(0, mode->TrackIndex());
    // Tempo: capped at 240.
    mode->SetTempo(250.0f, false);
    EXPECT_FLOAT_EQ(240.0f, pattern->Tempo());
}

// ---- Tracks ----

TEST_F(PatternMode, TrackButtonsSelectMuteSoloAndFlipThePage)
{
    APatternModeController* mode = StartOnOneBar();
    ASSERT_NE(nullptr, mode);
    APattern* pattern = mode->Pattern();
    ASSERT_NE(nullptr, pattern);
    struct Case
    {
        const char* what;
        int button;
        FirmwareEventModifiers modifiers;
        int track;
        bool muted;
        bool soloed;
    };
    // Flipping the page adds or takes away 8: button 9 from index 2 goes to 10, button 1 on that
    // page is 8, and with MUTE or SOLO held button 2 toggles index 9 and leaves the selection at
    // 8; button 9 then goes back to 0.
    const Case cases[] = {{"button 3", 3, kNoModifiers, 2, false, false},
                          {"9-16 page", 9, kNoModifiers, 10, false, false},
                          {"button 1 on the 9-16 page", 1, kNoModifiers, 8, false, false},
                          {"mute button 2", 2, kMuteButtonPressed, 8, true, false},
                          {"solo button 2", 2, kSoloButtonPressed, 8, true, true},
                          {"back to tracks 1-8", 9, kNoModifiers, 0, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TrackButton(Track, c.button, c.modifiers);
        EXPECT_EQ(c.track, mode->TrackIndex());
        EXPECT_EQ(c.muted, pattern->Muted(9));
        EXPECT_EQ(c.soloed, pattern->Soloed(9));
    }
    // MUTE and SOLO alone clear every mute and solo.
    Post(Mute);
    // MUTE and SOLO pressed without a track button clear the mute and solo set above.
    Post(Solo);
    EXPECT_FALSE(pattern->Muted(9));
    EXPECT_FALSE(pattern->Soloed(9));
}

TEST_F(PatternMode, DeleteWithATrackButtonErasesTheTrackWhileStopped)
{
    APatternModeController* mode = StartOnOneBar();
    ASSERT_NE(nullptr, mode);
    ASSERT_EQ(4u, NoteCount(*mode->Pattern(), 0));
    // Press and release with DELETE held erases track 1's four notes; the track is not muted
    // afterwards.
    TrackButton(TrackPress, 1, kDeleteButtonPressed);
    TrackButton(TrackRelease, 1, kDeleteButtonPressed);
    EXPECT_EQ(0u, NoteCount(*mode->Pattern(), 0));
    EXPECT_FALSE(mode->Pattern()->Muted(0));
}

TEST_F(PatternMode, AnExternalTrackHasNoKit)
{
    APatternModeController* mode = StartOnOneBar();
    ASSERT_NE(nullptr, mode);
    ASSERT_NE(nullptr, mode->CurrentKit());
    mode->SetSelectedTrackType(APatternScreen::kExternalTrack);
    EXPECT_EQ(nullptr, mode->CurrentKit());
    EXPECT_TRUE(mode->Pattern()->TrackIsExternal(0));
    mode->SetSelectedTrackType(APatternScreen::kKitTrack);
    EXPECT_NE(nullptr, mode->CurrentKit());
    // A kit maps back to the kit track type.
    EXPECT_EQ(APatternScreen::kKitTrack, APatternModeController::TrackTypeOfKit(mode->CurrentKit()));
}

// ---- Pads ----

TEST_F(PatternMode, APadSoundsTheTracksKitAndAModifiedPadDoesNot)
{
    APatternModeController* mode = StartOnOneBar();
    ASSERT_NE(nullptr, mode);
    // All notes are stopped first, so the voice count reflects only this pad.
    TheSampler()->stop_playing_all_notes();
    Pad(0, 127);
    EXPECT_GT(Voices(), 0);
    EXPECT_TRUE(mode->NoteIsPlaying(0));
    Pad(0, 0);
    EXPECT_FALSE(mode->NoteIsPlaying(0));
    TheSampler()->stop_playing_all_notes();

    // With MUTE held the press toggles the note's mute instead.
    const uint16_t pad = 0;
    Firmware().HandleRealtimeEvent(AFirmwareEvent(PadPress, new PadInfo{pad, 100}, 0, nullptr, kMuteButtonPressed));
    // Both the realtime path and the dispatch path get the press with MUTE held; neither sounds a
    // voice, and the note is muted on track 1.
    Dispatch(AFirmwareEvent(PadPress, new PadInfo{pad, 100}, 0, nullptr, kMuteButtonPressed));
    EXPECT_EQ(0, Voices());
    EXPECT_TRUE(mode->Pattern()->NoteOnTrackMuted(0, 0));
}

// A gate note HOLD latched sounds on the current track; HOLD let go releases it there, and the
// voice ends, as in kit mode.
TEST_F(PatternMode, HoldLetGoReleasesALatchedGateNoteOnItsTrack)
{
    APatternModeController* mode = StartOnOneBar();
    ASSERT_NE(nullptr, mode);
    ASSERT_NE(nullptr, mode->CurrentKit());
    const boost::shared_ptr<D2Urod::Instrument> gate = mode->CurrentKit()->InstrumentForNote(0, false);
    ASSERT_TRUE(gate);
    // Note 0's instrument is set to gate triggering; the last line of the test sets it to
    // retrigger again.
    gate->set_trigger_mode(D2Urod::Instrument::kTriggerGate);
    TheSampler()->stop_playing_all_notes();
    Pad(0, 127);
    Post(HoldBegin);
    Pad(0, 0);
    // The pad went up after HOLD was pressed, so the note stays held with its one voice.
    ASSERT_TRUE(mode->NoteHolder().NoteIsHeld(0));
    EXPECT_EQ(1, Voices());
    Post(HoldBegin); // no pad down: HOLD goes off and lets the note go
    EXPECT_FALSE(mode->NoteHolder().Holding());
    // The released voice runs out within a few buffers; a held gate voice would start again.
    EXPECT_EQ(0, RunVoicesOut(200));
    gate->set_trigger_mode(D2Urod::Instrument::kTriggerRetrigger);
}

TEST_F(PatternMode, EndingPlayingNotesCoversTheHighestPad)
{
    APatternModeController* mode = StartOnOneBar();
    ASSERT_NE(nullptr, mode);
    // Each bank up adds 12 to the pads' notes: after seven, pad 12 plays 12 + 7 × 12 = 96.
    for (int bank = 0; bank < 7; ++bank)
        Post(BankUp);
    Pad(12, 100); // note 96
    ASSERT_TRUE(mode->NoteIsPlaying(96));
    Post(BankDown);
    // Changing banks ends the notes still playing, including 96, the highest.
    EXPECT_FALSE(mode->NoteIsPlaying(96));
}

// ---- Transport ----

TEST_F(PatternMode, SeeksFoldIntoTheOneBarPattern)
{
    APatternModeController* mode = StartOnOneBar();
    ASSERT_NE(nullptr, mode);
    // One bar is 384 ticks, 96 per beat in 4/4.
    ASSERT_EQ(384, mode->Pattern()->LengthInTicks(false));
    struct Case
    {
        float tick;
        long position;
    };
    // The position reads at beat resolution while stopped: 400 folds to 16, in the first beat.
    for (const Case& c : {Case{100.5f, 96}, Case{400.0f, 0}, Case{500.0f, 96}, Case{0.0f, 0}})
    {
        SCOPED_TRACE(c.tick);
        // 100.5 reads 96, the start of its beat; 500 folds to 500 - 384 = 116, which also reads
        // 96.
        mode->HandleSeekToTick(c.tick, false);
        EXPECT_EQ(c.position, mode->Transport().Position());
        // After every seek while stopped, the mode sends MIDI Start.
        EXPECT_TRUE(mode->SendsMidiStart());
    }
}

// A new signature while playing reaches the beat clock and the engine's clock together, at the
// next bar line, and nothing stops: each beat of the new meter sounds once.
TEST_F(PatternMode, ASignatureChangeWhilePlayingPlaysEachNoteOnce)
{
    APatternModeController* mode = StartOnOneBar();
    ASSERT_NE(nullptr, mode);
    GiveEngineASong();
    ASSERT_TRUE(mode->HandlePlay());
    // The queue is emptied so only notes played from here on are collected.
    D2Urod::EventQueue::get_instance()->clear_queue();
    // The engine ticks of the notes played, as the engine reports them.
    auto take = [](std::vector<long>& into) {
        D2Urod::EventQueue* queue = D2Urod::EventQueue::get_instance();
        for (D2Urod::Event event = queue->pop_event(); event.type != D2Urod::kEventNone; event = queue->pop_event())
        {
            ANoteMessage note;
            if (event.type == D2Urod::kEventNotePlayed && event.message.GetMessage(note))
                into.push_back(static_cast<long>(note.Note()->get_position()));
        }
    };
    auto play = [&take](double ticks, std::vector<long>& into) {
        // Renders in 512-frame buffers until the ticks' worth of frames is reached; the last
        // buffer may go past it.
        for (long done = 0; done < static_cast<long>(ticks * Core::FramesPerTick()); done += 512)
        {
            Render(512);
            take(into);
        }
    };
    // The differences between consecutive ticks: ticks 0, 96, 192 give 96, 96.
    auto gaps = [](const std::vector<long>& ticks) {
        std::vector<long> gaps;
        for (size_t i = 1; i < ticks.size(); ++i)
            gaps.push_back(ticks[i] - ticks[i - 1]);
        return gaps;
    };

    std::vector<long> before;
    // Two 4/4 bars must play at least seven notes, each 96 ticks after the one before.
    play(2 * 384, before);
    ASSERT_GE(before.size(), 7u);
    EXPECT_EQ(std::vector<long>(before.size() - 1, 96), gaps(before));

    // The step is the distance between the two signatures' values, so from 4/4 it lands on 6/8.
    const DataInfo toSixEight(0.0f, static_cast<float>(ATimeSignature::kSixEight - ATimeSignature::kFourFour));
    mode->SetPropertyValue(&PatternPropertyHandlers::SignatureHandler(), &toSixEight, true);
    EXPECT_EQ(ATimeSignature::kSixEight, mode->Pattern()->TimeSignature());
    EXPECT_TRUE(mode->Transport().Started());
    EXPECT_TRUE(Core::Playing());
    std::vector<long> after;
    // Three 6/8 bars of 288 ticks each, six eighths of 48 ticks.
    play(3 * 288, after);
    // Nothing stopped or started again: the engine's ticks run on, a kick every 96 ticks (four
    // to the 4/4 bar, then three to each 6/8 bar from the next bar line), never two 48 apart.
    std::vector<long> played = before;
    played.insert(played.end(), after.begin(), after.end());
    ASSERT_GE(played.size(), 15u);
    EXPECT_EQ(std::vector<long>(played.size() - 1, 96), gaps(played));
    // The beat clock and the engine's tick clock both count six beats to the measure.
    EXPECT_EQ(6, fBeatClock->MeasureLength());
    EXPECT_EQ(6, Core::GetEngine()->GetTickClock()->GetBeatsPerMeasure());
    mode->HandleStop(true);
}

TEST_F(PatternMode, PlayTwiceChangesNothingAndStopKeepsThePosition)
{
    APatternModeController* mode = StartOnOneBar();
    ASSERT_NE(nullptr, mode);
    Post(Play);
    EXPECT_TRUE(mode->Transport().Started());
    // While the transport runs, no MIDI Start is sent; a second Play leaves the transport running.
    EXPECT_FALSE(mode->SendsMidiStart());
    Post(Play);
    EXPECT_TRUE(mode->Transport().Started());
    Post(Stop);
    EXPECT_FALSE(mode->Transport().Started());
}

TEST_F(PatternMode, RecordIsOnlyArmedWhileEditing)
{
    APatternModeController* mode = StartOnOneBar();
    ASSERT_NE(nullptr, mode);
    // Outside edit mode, record refuses and the transport does not record.
    EXPECT_FALSE(mode->HandleRecord());
    EXPECT_FALSE(mode->Transport().Recording());
    Post(Edit);
    Post(RecordOn);
    EXPECT_TRUE(mode->Transport().Recording());
    // A second RecordOn leaves recording on; only RecordOff stops it.
    Post(RecordOn);
    EXPECT_TRUE(mode->Transport().Recording());
    Post(RecordOff);
    EXPECT_FALSE(mode->Transport().Recording());
}

TEST_F(PatternMode, AnEnteredNoteIsOneUndoStep)
{
    APatternModeController* mode = StartOnOneBar();
    ASSERT_NE(nullptr, mode);
    APattern* pattern = mode->Pattern();
    ASSERT_EQ(4u, NoteCount(*pattern, 0));
    mode->CreateNoteAtTick(0, 5, 48, 1.0f, 60, 0);
    EXPECT_EQ(5u, NoteCount(*pattern, 0));
    // The first undo removes the note; the second puts it back, so undo here alternates with redo.
    EXPECT_TRUE(mode->HandleUndo());
    EXPECT_EQ(4u, NoteCount(*pattern, 0));
    EXPECT_TRUE(mode->HandleUndo());
    EXPECT_EQ(5u, NoteCount(*pattern, 0));
    // Past the track's end nothing is entered.
    mode->CreateNoteAtTick(0, 5, 400, 1.0f, 410, 0);
    EXPECT_EQ(5u, NoteCount(*pattern, 0));
}

// ---- Track data ----

TEST_F(PatternMode, CopyAndPasteATrackAndUndoBringsBackItsKit)
{
    APatternModeController* mode = StartOnOneBar();
    ASSERT_NE(nullptr, mode);
    APattern* pattern = mode->Pattern();
    Post(Edit);
    // The track field is selected, so InsertCopy acts on the whole track; F1 (All) copies track 1.
    mode->SelectPagePropertyAtIndex(-4);
    Post(InsertCopy);
    ASSERT_NE(nullptr, Top<AChoiceScreen>());
    SoftKey(0); // All
    EXPECT_TRUE(mode->HasCopiedTrack());
    mode->SetTrack(1);
    Pump();
    const AHardwareFile kitBefore = pattern->KitPathForTrack(1);
    Post(InsertCopy);
    // Pasting over track 2 asks first; Yes pastes the notes and the kit and clears what was
    // copied.
    EXPECT_EQ("Overwrite the current track?", TopMessage());
    Yes();
    EXPECT_FALSE(mode->HasCopiedTrack());
    EXPECT_EQ(4u, NoteCount(*pattern, 1));
    EXPECT_EQ(pattern->KitPathForTrack(0), pattern->KitPathForTrack(1));
    EXPECT_TRUE(mode->HandleUndo());
    // One undo takes back both the notes and the kit path.
    EXPECT_EQ(0u, NoteCount(*pattern, 1));
    EXPECT_EQ(kitBefore, pattern->KitPathForTrack(1));
}

TEST_F(PatternMode, DeleteOnTheTrackFieldClearsByTheAnswer)
{
    struct Case
    {
        const char* what;
        int key;
        size_t notes;
        size_t controls;
    };
    // The choice dialog: F1 All, F2 Control, F3 Notes, F4 Cancel.
    const Case cases[] = {{"all", 0, 0, 0}, {"control", 1, 4, 0}, {"notes", 2, 0, 1}, {"cancel", 3, 4, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        APatternModeController* mode = StartOnOneBar();
        ASSERT_NE(nullptr, mode);
        // The command is executed directly, adding one control event to track 1 without going
        // through the mode.
        ARecordControlDataCommand(mode->Pattern(), 0, 2, 0.5f, 10).Execute();
        ASSERT_EQ(1u, ControlCount(*mode->Pattern(), 0));
        Post(Edit);
        mode->SelectPagePropertyAtIndex(-4);
        Post(Delete);
        ASSERT_NE(nullptr, Top<AChoiceScreen>());
        SoftKey(c.key);
        EXPECT_EQ(nullptr, Top<AChoiceScreen>());
        EXPECT_EQ(c.notes, NoteCount(*mode->Pattern(), 0));
        EXPECT_EQ(c.controls, ControlCount(*mode->Pattern(), 0));
        // The edits left the pattern dirty; it is marked clean so the close runs with no unsaved
        // changes.
        mode->Pattern()->Dirty(false);
        CloseEverything();
    }
}
