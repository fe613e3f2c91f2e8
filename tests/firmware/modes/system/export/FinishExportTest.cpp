// The finishing job alone: temporary files moved to the chosen names and groups, deleted on a
// cancel, and never moved over an existing sample or out of the store.

#include "ExportTestSupport.h"

#include <fstream>
#include <sstream>

using ExportTest::Fixture;
using Job = AExportModeController::AFinishExport;
using Entry = AExportModeController::HardwareFileTrackAndPad;

namespace
{
    // Makes temporary export files and reads back results in the user store's samples folder.
    class FinishExport : public Fixture
    {
    protected:
        // A temporary file holding its own name.
        AHardwareFile Temporary(const std::string& text)
        {
            // The export location sits in the samples folder as "EXPORT.<text>.wav". Writing the
            // text into the file lets Content later show which temporary ended up under which
            // final name.
            const AHardwareFile file = fManager->GetExportLocation(text);
            // The ofstream creates no folders, so without this the write would fail quietly on a
            // fresh home.
            std::filesystem::create_directories(Samples());
            std::ofstream(file.GetAbsolutePath()) << text;
            return file;
        }
        std::string Content(const std::string& relative) const
        {
            std::ifstream in(Samples() + "/" + relative);
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        }
        AFilesystem User() const { return fManager->GetUserFilesystem(); }
    };
}

TEST_F(FinishExport, AMixdownTakesItsNameAndGroup)
{
    struct Case
    {
        std::string name;
        std::string group;
        std::string final; // relative to the samples folder
    };
    // With an empty group the file lands at the top of the samples folder; with "Loops" it lands
    // in the Loops subfolder.
    const Case cases[] = {{"Mix", "", "Mix.wav"}, {"Mix", "Loops", "Loops/Mix.wav"}, {"Beat", "EXPORT", "EXPORT/Beat.wav"}};
    for (const Case& c : cases)
    {
        const AHardwareFile temporary = Temporary("Beat");
        Job job(temporary, {}, c.name, c.group, User(), AExportModeController::kExportModeMixdown);
        // Calling the job directly runs the finishing step on the test thread.
        job(nullptr);
        EXPECT_EQ("", job.FailureText()) << c.final;
        EXPECT_TRUE(job.ExportValid());
        EXPECT_EQ("samples/" + c.final, job.CurrentExport().GetRelativePath());
        EXPECT_EQ("Beat", Content(c.final));
        // Only the final file is left, so the temporary was moved rather than copied.
        EXPECT_EQ(std::vector<std::string>({c.final}), SampleFiles());
        // Clearing between cases lets SampleFiles see just this case's result.
        std::filesystem::remove_all(Samples());
    }
}

TEST_F(FinishExport, ACancelDeletesTheRunsFiles)
{
    const std::vector<Entry> entries = {{Temporary("BeatTrack1Pad36"), 1, 36}, {Temporary("BeatTrack2"), 2, -1}};
    // An invalid filesystem is the cancel here. It removes every entry's temporary, not just the
    // file passed first.
    Job pads(entries.back().fFile, entries, "x", "", AFilesystem::kInvalidFilesystem,
             AExportModeController::kExportModePads);
    pads(nullptr);
    EXPECT_FALSE(pads.ExportValid());
    EXPECT_EQ(std::vector<std::string>(), SampleFiles());

    Job mixdown(Temporary("Beat"), {}, "x", "", AFilesystem::kInvalidFilesystem, AExportModeController::kExportModeMixdown);
    mixdown(nullptr);
    EXPECT_FALSE(mixdown.ExportValid());
    EXPECT_EQ("", mixdown.CurrentExport().GetRelativePath());
    EXPECT_EQ(std::vector<std::string>(), SampleFiles());
}

TEST_F(FinishExport, NamesThatWouldLeaveTheStoreAreRefusedAndNothingMoves)
{
    // Each name has a parent step, a separator or no text at all, so any of them could escape or
    // miss the store.
    for (const std::string name : {"../Escape", "a/b", "..", ""})
    {
        const AHardwareFile temporary = Temporary("Beat");
        Job job(temporary, {}, name, "", User(), AExportModeController::kExportModeMixdown);
        job(nullptr);
        EXPECT_FALSE(job.FailureText().empty()) << name;
        // A refused name leaves the temporary in place under its EXPORT name.
        EXPECT_EQ(std::vector<std::string>({"EXPORT.Beat.wav"}), SampleFiles()) << name;
        std::filesystem::remove_all(Samples());
    }
    Job grouped(Temporary("Beat"), {}, "Mix", "../up", User(),
                AExportModeController::kExportModeMixdown);
    grouped(nullptr);
    EXPECT_FALSE(grouped.FailureText().empty());
    // The group "../up" would resolve beside the samples folder, so the test checks that no such
    // folder appears.
    EXPECT_FALSE(std::filesystem::exists(fHome.Path() + "/Documents/Tandor/up"));
}

TEST_F(FinishExport, AnExistingSampleStaysAndTheOtherFilesStillMove)
{
    std::filesystem::create_directories(Samples());
    std::ofstream(Samples() + "/DrumsTrack1.wav") << "mine";
    const std::vector<Entry> entries = {{Temporary("BeatTrack1"), 1, -1}, {Temporary("BeatTrack2"), 2, -1}};
    Job job(entries.back().fFile, entries, "Drums", "", User(), AExportModeController::kExportModeTracks);
    job(nullptr);
    // A taken name keeps that file at its temporary name and reports it, and the job goes on with
    // the next entry.
    EXPECT_EQ("\"DrumsTrack1.wav\" exists already; the export stays as \"EXPORT.BeatTrack1.wav\".", job.FailureText());
    EXPECT_EQ("mine", Content("DrumsTrack1.wav"));
    EXPECT_EQ("BeatTrack2", Content("DrumsTrack2.wav"));
    EXPECT_EQ(std::vector<std::string>({"DrumsTrack1.wav", "DrumsTrack2.wav", "EXPORT.BeatTrack1.wav"}), SampleFiles());
    EXPECT_TRUE(job.ExportValid());
    // The current export is the last file that moved, so the run still counts as valid.
    EXPECT_EQ("samples/DrumsTrack2.wav", job.CurrentExport().GetRelativePath());
}
