// Export runs over a real one-bar pattern, rendered offline by the engine: the temporary and
// final names, what the files hold, the progress, the name prompt's cancel, and leaving or
// pressing keys during a run.

#include "ExportTestSupport.h"
#include "firmware/core/framework/AModeSwitching.h"

#include <cmath>
#include <fstream>
#include <sstream>

using ExportTest::Fixture;

namespace
{
    // 120 BPM, 96 ticks a quarter, 44100 Hz.
    constexpr double kFramesPerTick = 229.6875;
    // Four quarters of 96 ticks at 229.6875 frames each give 88200 frames, which is two seconds at
    // 44100 Hz.
    constexpr long kLoopFrames = 88200;

    class ExportRun : public Fixture
    {
    protected:
        // Every run test starts from the same one-bar pattern.
        void SetUp() override
        {
            Fixture::SetUp();
            OneBarPattern();
        }


        // Picks out names that carry either marker of an unfinished export: the "EXPORT." prefix
        // or an ".exporting-" part.
        static std::vector<std::string> Temporary(const std::vector<std::string>& files)
        {
            std::vector<std::string> temporary;
            for (const std::string& name : files)
                if (name.find("EXPORT.") != std::string::npos || name.find(".exporting-") != std::string::npos)
                    temporary.push_back(name);
            return temporary;
        }
    };
}

TEST_F(ExportRun, AMixdownRendersOneLoopToTheNamedFile)
{
    for (int depth : {16, 24})
    {
        SCOPED_TRACE(depth);
        // The depth is set before Start, so the run writes at that depth.
        Settings().SetExportBitDepth(depth);
        AExportModeController* mode = Start(AExportModeController::kExportModeMixdown);
        ASSERT_NE(nullptr, mode);
        EXPECT_TRUE(mode->Exporting());
        // While running, the file has a temporary name built from the object's name, Beat.
        EXPECT_EQ("samples/EXPORT.Beat.wav", mode->ExportFile().GetRelativePath());
        // Rendering has finished by the time the name prompt is on top.
        ASSERT_TRUE(RunToPrompt());
        EXPECT_FALSE(mode->Exporting());
        EXPECT_EQ("Name your exported file", Top<ACategorizedSaveScreen>()->Prompt());
        EXPECT_EQ(std::vector<std::string>({"EXPORT.Beat.wav"}), SampleFiles());

        const std::string name = "Mix" + std::to_string(depth);
        // Naming renames the temporary file, so only the named file remains.
        ASSERT_TRUE(Answer(name));
        EXPECT_EQ(std::vector<std::string>({name + ".wav"}), SampleFiles());
        EXPECT_TRUE(mode->LastExportValid());
        EXPECT_EQ("samples/" + name + ".wav", mode->ExportFile().GetRelativePath());
        // Still armed: Play would start another run.
        EXPECT_TRUE(mode->RecordArmed());
        EXPECT_GE(fParent->fReverts, 1);

        const WaveFiles::Wave wave = Read(name + ".wav");
        ASSERT_TRUE(wave.opened);
        EXPECT_EQ(kLoopFrames, wave.frames);
        EXPECT_EQ(2, wave.channels);
        EXPECT_EQ(depth == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_16, wave.Subtype());
        const std::vector<long> onsets = WaveFiles::Onsets(wave);
        // One onset per beat. The 512-frame tolerance is about 11.6 ms at 44100 Hz.
        const int ticks[] = {0, 96, 192, 288};
        ASSERT_EQ(std::size(ticks), onsets.size());
        for (size_t i = 0; i < onsets.size(); ++i)
            EXPECT_NEAR(ticks[i] * kFramesPerTick, static_cast<double>(onsets[i]), 512.0) << "tick " << ticks[i];
        Send(Exit);
        // Removing the file lets the second depth's sample list start empty again.
        std::filesystem::remove(Samples() + "/" + name + ".wav");
    }
}

TEST_F(ExportRun, TracksAndPadsNameEveryFileAndTheTracksSumToTheMix)
{
    Settings().SetExportBitDepth(24);
    // The mix is rendered first at 24 bits, the same depth the track files use below.
    ASSERT_NE(nullptr, Start(AExportModeController::kExportModeMixdown));
    ASSERT_TRUE(RunToPrompt());
    ASSERT_TRUE(Answer("Mix"));
    Send(Exit);

    struct Case
    {
        AExportModeController::ExportMode mode;
        std::vector<std::string> temporary; // as the run lists them
        std::string name;
        std::vector<std::string> final;
    };
    const Case cases[] = {
        {AExportModeController::kExportModeTracks,
         {"samples/EXPORT.BeatTrack1.wav", "samples/EXPORT.BeatTrack2.wav"},
         "Parts",
         {"PartsTrack1.wav", "PartsTrack2.wav"}},
        {AExportModeController::kExportModePads,
         {"samples/EXPORT.BeatTrack1Pad36.wav", "samples/EXPORT.BeatTrack1Pad38.wav", "samples/EXPORT.BeatTrack2.wav"},
         "Drums",
         {"DrumsTrack1Pad36.wav", "DrumsTrack1Pad38.wav", "DrumsTrack2.wav"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AExportModeController* mode = Start(c.mode);
        ASSERT_NE(nullptr, mode);
        ASSERT_TRUE(RunToPrompt());
        std::vector<std::string> listed;
        for (const auto& entry : mode->Exports())
            listed.push_back(entry.fFile.GetRelativePath());
        EXPECT_EQ(c.temporary, listed);
        // The count matches the number of files the run listed.
        EXPECT_EQ(static_cast<int>(c.temporary.size()), mode->NumberOfExports());
        // The proposal: the object's name, grouped under it.
        EXPECT_EQ("Beat", Top<ACategorizedSaveScreen>()->Name());
        EXPECT_EQ("BEAT", Top<ACategorizedSaveScreen>()->Group());
        // The chosen name takes the place of the object name in every file, so EXPORT.BeatTrack1
        // becomes PartsTrack1.
        ASSERT_TRUE(Answer(c.name));
        for (const std::string& file : c.final)
            EXPECT_TRUE(Read(file).opened) << file;
        // After naming, no temporary file remains.
        EXPECT_TRUE(Temporary(SampleFiles()).empty());
        Send(Exit);
    }

    // Each track alone, added up, is the mix.
    const WaveFiles::Wave mix = Read("Mix.wav");
    const WaveFiles::Wave one = Read("PartsTrack1.wav");
    const WaveFiles::Wave two = Read("PartsTrack2.wav");
    ASSERT_EQ(kLoopFrames, mix.frames);
    ASSERT_EQ(kLoopFrames, one.frames);
    ASSERT_EQ(kLoopFrames, two.frames);
    float loudest = 0.0f;
    // Checks every sample: the two track files added together must equal the mix within 1e-5.
    for (size_t i = 0; i < mix.samples.size(); ++i)
    {
        ASSERT_NEAR(mix.samples[i], one.samples[i] + two.samples[i], 1e-5f) << "sample " << i;
        loudest = std::max(loudest, std::fabs(mix.samples[i]));
    }
    // The mix must not be near silent, or the sum check would prove nothing.
    EXPECT_GT(loudest, 0.05f);
    // A pad file holds that pad only: pad 38 sounds once, on the second beat.
    const std::vector<long> pad38 = WaveFiles::Onsets(Read("DrumsTrack1Pad38.wav"));
    ASSERT_EQ(1u, pad38.size());
    // Tick 96 at 229.6875 frames per tick is frame 22050.
    EXPECT_NEAR(96 * kFramesPerTick, static_cast<double>(pad38[0]), 512.0);
}

TEST_F(ExportRun, CancellingTheNameDeletesEveryTemporaryFile)
{
    for (auto exportMode : {AExportModeController::kExportModeMixdown, AExportModeController::kExportModePads})
    {
        AExportModeController* mode = Start(exportMode);
        ASSERT_NE(nullptr, mode);
        ASSERT_TRUE(RunToPrompt());
        EXPECT_FALSE(SampleFiles().empty());
        // An empty answer cancels the prompt. The temporary files are deleted and the export is
        // marked not valid.
        ASSERT_TRUE(Answer(std::string()));
        EXPECT_EQ(std::vector<std::string>(), SampleFiles()) << exportMode;
        EXPECT_FALSE(mode->LastExportValid());
        Send(Exit);
    }
}

TEST_F(ExportRun, TheProgressNeverMovesBackAndNamesTheTrack)
{
    AExportModeController* mode = Start(AExportModeController::kExportModeTracks);
    ASSERT_NE(nullptr, mode);
    EXPECT_EQ(2, mode->NumberOfExports());
    std::vector<float> bars;
    std::vector<std::string> texts;
    // RunUntil keeps advancing until the predicate returns true; here that is when the name prompt
    // appears. Only changes are recorded, so a repeated value adds no entry.
    ASSERT_TRUE(RunUntil([&] {
        const float bar = mode->Screen().ProgressBar().FloatValue();
        if (bars.empty() || bars.back() != bar)
            bars.push_back(bar);
        const std::string text = mode->Screen().ProgressText().Text();
        if (texts.empty() || texts.back() != text)
            texts.push_back(text);
        return Top<ACategorizedSaveScreen>() != nullptr;
    }));
    for (size_t i = 1; i < bars.size(); ++i)
        EXPECT_GE(bars[i], bars[i - 1]) << "step " << i;
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Exporting Track 1"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Exporting Track 2"), texts.end());
    // The progress text is cleared once the run ends.
    EXPECT_EQ("", texts.back());
    ASSERT_TRUE(Answer(std::string()));
}

TEST_F(ExportRun, PlayDuringARunIsIgnored)
{
    AExportModeController* mode = Start(AExportModeController::kExportModeTracks);
    ASSERT_NE(nullptr, mode);
    fParent->fEvents.clear();
    Send(::Play);
    // Neither key reaches the parent or ends the run. Only the first track is listed so far, and
    // finishing the run lists both.
    Send(Stop); // a Tracks run ends only at the object's end
    EXPECT_TRUE(mode->Exporting());
    EXPECT_EQ(1u, mode->Exports().size());
    EXPECT_TRUE(fParent->fEvents.empty());
    ASSERT_TRUE(RunToPrompt());
    EXPECT_EQ(2u, mode->Exports().size());
    ASSERT_TRUE(Answer(std::string()));
}

TEST_F(ExportRun, LeavingDuringARunLeavesNoTemporaryFile)
{
    // At once (the program closes): nothing is kept.
    ASSERT_NE(nullptr, Start(AExportModeController::kExportModeTracks));
    // Waits until the second track has started.
    ASSERT_TRUE(RunUntil([this] { return Mode()->Exports().size() == 2; }));
    // Closing all the modes during the run leaves no sample file.
    CloseModes();
    EXPECT_EQ(std::vector<std::string>(), SampleFiles());

    // With Exit: what was written is offered for naming, and the mode leaves afterwards.
    fParent = new ExportTest::StandInPatternMode();
    fParent->fPattern.SetName(AHardwareFile("patterns/Beat.tnpt", fManager->GetUserFilesystem()), false);
    fParent->Activate();
    OneBarPattern();
    fTransport->SetMedia(&fParent->fPattern);
    ASSERT_NE(nullptr, Start(AExportModeController::kExportModeTracks));
    ASSERT_TRUE(RunUntil([this] { return Mode()->Exports().size() == 2; }));
    Send(Exit);
    // The prompt may or may not appear after Exit. If it does, it is cancelled, and the loop waits
    // until the wait screen has closed.
    if (Top<ACategorizedSaveScreen>() != nullptr)
    {
        ACategorizedSaveScreen* prompt = Top<ACategorizedSaveScreen>();
        prompt->End(ASaveLocationMixin::kCancelIndex);
        ASSERT_TRUE(RunUntil([] { return Top<AWaitScreen>() == nullptr; }));
    }
    EXPECT_EQ(fParent, AModeSwitching::Installed()->TopmostModeController());
    EXPECT_EQ(std::vector<std::string>(), SampleFiles());
    EXPECT_FALSE(fLeds.LedIsLit("Record"));
}

TEST_F(ExportRun, AnExistingSampleOfThatNameIsNeverOverwritten)
{
    std::filesystem::create_directories(Samples());
    // A file already named Mix.wav holds the text "keep", so any overwrite would show.
    std::ofstream(Samples() + "/Mix.wav") << "keep";
    AExportModeController* mode = Start(AExportModeController::kExportModeMixdown);
    ASSERT_NE(nullptr, mode);
    ASSERT_TRUE(RunToPrompt());
    ASSERT_TRUE(Answer("Mix"));
    // Reported, the wait closed, and nothing lost: the export keeps its temporary name.
    EXPECT_EQ("\"Mix.wav\" exists already; the export stays as \"EXPORT.Beat.wav\".", TopMessage());
    std::ifstream kept(Samples() + "/Mix.wav");
    std::stringstream text;
    text << kept.rdbuf();
    EXPECT_EQ("keep", text.str());
    EXPECT_EQ(std::vector<std::string>({"EXPORT.Beat.wav", "Mix.wav"}), SampleFiles());
    // The run is over even though the rename failed, and the file keeps its temporary name.
    EXPECT_FALSE(mode->Finishing());
    EXPECT_EQ("samples/EXPORT.Beat.wav", mode->ExportFile().GetRelativePath());
}

TEST_F(ExportRun, EditAndSampleOpensTheFinishedMixdownInSampleMode)
{
    AExportModeController* mode = Start(AExportModeController::kExportModeMixdown);
    ASSERT_NE(nullptr, mode);
    ASSERT_TRUE(RunToPrompt());
    ASSERT_TRUE(Answer("Mix"));
    // Edit with Sample after a named mixdown opens Sample mode as a child of export mode.
    Send(SampleMode, kEditButtonPressed);
    AModeController* top = AModeSwitching::Installed()->TopmostModeController();
    ASSERT_NE(nullptr, top);
    EXPECT_EQ(AModeController::Sample, top->GetModeType());
    EXPECT_EQ(mode, top->GetParentController());
}
