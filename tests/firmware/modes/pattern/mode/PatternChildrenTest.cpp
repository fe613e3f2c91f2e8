// The modes pattern mode refuses as its children, with or without a message, and the quick
// song it starts from its pattern, through the firmware's mode switching.

#include "PatternModeTestSupport.h"

#include "firmware/leds/ALamp.h"
#include "firmware/leds/ALedManager.h"
#include "firmware/modes/song/ASongModeController.h"
#include "firmware/modes/model/song/ASong.h"
#include "firmware/modes/system/ASystemSettings.h"

#include <functional>
#include <iterator>
#include <set>

using namespace PatternModeTest;

namespace
{
    // A mode key's lamp: lit, dark or blinking.
    class Lamp : public ALamp
    {
    public:
        // Turning a lamp on or off also ends any blinking, so a lamp that was blinking and is then
        // set dark reads unlit; the time argument is ignored.
        void Light(bool on, long) override
        {
            fLit = on;
            fBlinking = false;
        }
        void StartBlinking(unsigned long) override { fBlinking = true; }
        void StopBlinking() override { fBlinking = false; }
        // A blinking lamp counts as lit, so one LedIsLit call checks that the requested mode's key
        // is neither lit nor blinking.
        bool IsLit() const override { return fLit || fBlinking; }
        bool fLit = false;
        bool fBlinking = false;
    };

    class PatternChildren : public PatternModeFixture
    {
    protected:
        // Each name in kModeLamps is registered with the lamp at the same index in fLamps, and the
        // manager is installed only after that, so every lamp call the firmware makes lands on one
        // of these fakes.
        void SetUp() override
        {
            PatternModeFixture::SetUp();
            for (size_t i = 0; i < std::size(kModeLamps); ++i)
                fLeds.RegisterLed(kModeLamps[i], &fLamps[i]);
            ALedManager::Install(&fLeds);
        }
        // The LED manager and the system settings are uninstalled after the base teardown, so no
        // later test sees these lamps or the settings the export case installs.
        void TearDown() override
        {
            PatternModeFixture::TearDown();
            ALedManager::Install(nullptr);
            ASystemSettings::Install(nullptr);
        }

        // These five names pair by index with the five entries of fLamps; a new name needs the
        // array grown to match.
        static constexpr const char* kModeLamps[] = {"Song", "Kit", "Export", "Sample", "Pattern"};
        // Installed only by the export case, whose expected refusal is the plug-in message; the
        // loop and TearDown uninstall it again.
        ASystemSettings fSettings;
        ALedManager fLeds;
        Lamp fLamps[5];
    };
}

TEST_F(PatternChildren, RefusedChildrenLeavePatternModeOnTopAloneWithTheirMessage)
{
    GiveEngineASong();
    // One refusal: the mode requested, the state pattern mode is put in first, and what the
    // refusal must show.
    struct Case
    {
        const char* what;
        AModeController::MajorMode child;
        std::function<void(APatternModeController&)> before;
        const char* message; // null: refused without a word
        const char* lamp;    // the requested mode's key: neither lit nor blinking afterwards
    };
    // The instrument case and the second pattern mode give no lamp, so the lamp check is skipped
    // for them; every other case names a key registered in kModeLamps.
    const Case cases[] = {
        {"a quick song while the pattern plays", AModeController::Song,
         [this](APatternModeController&) { Post(Play); },
         "\nCan't create a song while a pattern is playing.\n\nPress Stop and try again.", "Song"},
        {"a quick song without a pattern", AModeController::Song,
         [](APatternModeController& mode) { mode.AssignPattern(nullptr); }, nullptr, "Song"},
        {"the kit editor on an external track", AModeController::Kit,
         [](APatternModeController& mode) { mode.SetSelectedTrackType(APatternScreen::kExternalTrack); },
         "The selected track does not have a kit.\n\nSelect another track or set the kit for this one, then try "
         "again.\n",
         "Kit"},
        {"the instrument editor without a pattern", AModeController::Instrument,
         [](APatternModeController& mode) { mode.AssignPattern(nullptr); },
         "The selected track does not have a kit.\n\nSelect another track or set the kit for this one, then try "
         "again.\n",
         nullptr},
        {"export in a plug-in", AModeController::Export,
         [this](APatternModeController&) { ASystemSettings::Install(&fSettings); },
         "Export is not available in Tandor Virazov plug-ins.\n\nUse the standalone Tandor Virazov application, or "
         "record the plug-in output in the plug-in host.",
         "Export"},
        {"a second pattern mode", AModeController::Pattern, [](APatternModeController&) {}, nullptr, nullptr},
        {"sample mode", AModeController::Sample, [](APatternModeController&) {}, nullptr, "Sample"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every lamp is set dark before the case, so a lamp left lit or blinking by an earlier
        // case cannot decide this one's lamp check.
        for (Lamp& lamp : fLamps)
            lamp.Light(false, 0);
        // Each case starts from a fresh pattern mode on the one-bar pattern, so what one case
        // changes (playing, no pattern, an external track) never reaches the next.
        APatternModeController* mode = StartOnOneBar();
        ASSERT_NE(nullptr, mode);
        // This sets up the reason for refusal, for example starting playback or dropping the
        // pattern.
        c.before(*mode);
        Firmware().SetMode(c.child, true);
        // The mode request is queued; pumping lets it run, and any dialog appear, before the
        // checks.
        Pump();
        EXPECT_EQ(mode, Firmware().TopmostModeController());
        // A refused request leaves pattern mode both topmost and without a child controller.
        EXPECT_EQ(nullptr, mode->GetChildController());
        if (c.message != nullptr)
        {
            // The message is compared in full, including its leading and trailing newlines; the
            // notice is dismissed so it does not stand in front of the Volume request below.
            EXPECT_EQ(c.message, TopMessage());
            DismissNotices();
        }
        else
        {
            // A refusal without a message must not open any dialog at all.
            EXPECT_FALSE(Firmware().DialogOnTop());
        }
        if (c.lamp != nullptr)
        {
            EXPECT_FALSE(fLeds.LedIsLit(c.lamp)) << c.lamp;
        }
        // Pattern mode still takes a child afterwards.
        Firmware().SetMode(AModeController::Volume, true);
        // Volume is accepted as a child here, which shows the refusal did not leave pattern mode
        // refusing every child.
        Pump();
        EXPECT_NE(nullptr, mode->GetChildController());

        // All modes are closed while the host renders, and the settings are uninstalled so the
        // plug-in state of the export case does not carry into the next case.
        WhileHostRenders([] { CloseEverything(); });
        ASystemSettings::Install(nullptr);
    }
}

TEST_F(PatternChildren, QuickSongPutsThePatternItselfIntoTheSongAndSavesOnlyWhenAsked)
{
    // The question asked before a quick song when the pattern must be saved first; each case with
    // an answer expects exactly this text.
    const char* const kSaveFirst =
        "\nQuick creating a song...\n\n\n\nYou must save your changes before creating this song.";
    enum Pattern
    {
        kEditedOneBar,   // the one-bar pattern on the user store, its tempo changed
        kReadOnlyOneBar, // the same, read-only
        kFileGone        // the same, its file deleted behind its back
    };
    enum Answer
    {
        // No save question is expected; the song opens directly.
        kNoQuestion,
        // Answered with Yes.
        kOk,
        // Answered with No.
        kF3,
        // Answered with the Exit key.
        kExit
    };
    struct Case
    {
        const char* what;
        Pattern pattern;
        Answer answer;
        bool naming; // the naming screen asks for a name for the saved copy
        bool saved;  // the pattern is written back to its own file
    };
    // Only the case with the file gone and OK writes the pattern back; the read-only case with OK
    // instead opens the naming screen and leaves the one-bar file as it was.
    const Case cases[] = {
        {"a dirty writable pattern with a file goes in unsaved", kEditedOneBar, kNoQuestion, false, false},
        {"a pattern without its file, OK: written back, then the song", kFileGone, kOk, false, true},
        {"a pattern without its file, F3: the song without saving", kFileGone, kF3, false, false},
        {"a pattern without its file, Exit: the song without saving", kFileGone, kExit, false, false},
        {"a dirty read-only pattern, OK: named, its file untouched", kReadOnlyOneBar, kOk, true, false},
        {"a dirty read-only pattern, F3: the song without saving", kReadOnlyOneBar, kF3, false, false},
    };
    // The path and contents are read once, before any case, so the end of each case can rewrite
    // the file, which also recreates it after a case that deleted it.
    const std::string oneBarPath = OneBar().GetAbsolutePathWithoutCreating();
    const std::string oneBarText = ReadFile(oneBarPath);
    ASSERT_FALSE(oneBarText.empty());
    // Lists the file names in the user patterns folder; comparing the list before and after a case
    // shows that no copy was saved there.
    const auto userPatterns = [this] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(UserPath("patterns")))
            names.insert(entry.path().filename().string());
        return names;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        APatternModeController* mode = StartOnOneBar();
        ASSERT_NE(nullptr, mode);
        ASSERT_NE(nullptr, mode->Pattern());
        const float tempo = 97.0f;
        // The tempo change both dirties the pattern and marks it: 97 in the song entry or in the
        // file shows which version of the pattern got there.
        mode->Pattern()->SetTempo(tempo, false);
        // Only the pattern in memory is made read-only; the file on disk is left as it was.
        if (c.pattern == kReadOnlyOneBar)
            mode->Pattern()->SetWritable(false);
        if (c.pattern == kFileGone)
            std::filesystem::remove(oneBarPath);
        ASSERT_TRUE(mode->Pattern()->IsDirty());
        const std::set<std::string> before = userPatterns();

        Firmware().SetMode(AModeController::Song, true);
        Pump();
        // Whenever an answer is given, the question must be on top and song mode must not have
        // started yet.
        if (c.answer != kNoQuestion)
        {
            EXPECT_EQ(kSaveFirst, TopMessage());
            EXPECT_EQ(nullptr, dynamic_cast<ASongModeController*>(Firmware().TopmostModeController()));
            if (c.answer == kOk)
                Yes();
            else if (c.answer == kF3)
                No();
            else
                Post(Exit);
            // Pumping lets the answer take effect and song mode start before the checks.
            Pump();
        }

        // Song mode runs on top of pattern mode, its current entry the pattern as edited.
        auto* song = dynamic_cast<ASongModeController*>(mode->GetChildController());
        ASSERT_NE(nullptr, song);
        EXPECT_TRUE(song->Active());
        ASSERT_NE(nullptr, song->Song());
        // The current entry carries tempo 97 even in cases where the file on disk keeps its old
        // contents, so the song took the pattern as edited in memory rather than reloading it.
        ASong::APatternEntry* entry = song->Song()->GetCurrentPattern();
        ASSERT_NE(nullptr, entry);
        EXPECT_TRUE(entry->IsLoaded());
        EXPECT_FLOAT_EQ(tempo, entry->GetPattern().Tempo());
        EXPECT_TRUE(song->Song()->IsDirty());

        // The naming screen is on top only when a read-only pattern is answered with OK.
        EXPECT_EQ(c.naming, Top<ACategorizedSaveScreen>() != nullptr);
        // Nothing is written behind the user's back; the one-bar file keeps its contents.
        if (c.saved)
        {
            APattern written;
            // A fresh pattern is loaded from the one-bar file to check that the written copy has
            // the new tempo.
            ASSERT_TRUE(written.Load(OneBar()));
            EXPECT_FLOAT_EQ(tempo, written.Tempo());
        }
        else
        {
            // A deleted file has no contents to compare, so only the list of user patterns is
            // checked in that case.
            if (c.pattern != kFileGone)
            {
                EXPECT_EQ(oneBarText, ReadFile(oneBarPath));
            }
            EXPECT_EQ(before, userPatterns());
        }
        // Whatever the answer, the save question must be gone.
        EXPECT_NE(kSaveFirst, TopMessage());

        WhileHostRenders([] { CloseEverything(); });
        // Restores the one-bar file for the next case, recreating it if the case deleted it.
        std::ofstream(oneBarPath) << oneBarText;
    }
}
