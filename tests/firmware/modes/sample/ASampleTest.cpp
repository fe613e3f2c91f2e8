/*
 * Exercises ASample, the editable view of one sample file, against real WAV files in the fixture's
 * user store. Each edit rewrites the file at once and marks the sample dirty; Undo swaps between
 * the edited and the previous file. Backup and Restore swap a saved copy in the same way.
 * Renaming, category changes, recording, trimming and time stretching are checked against the
 * files they leave behind. Several tests change the installed ASystemSettings bit depth, which
 * edits use when they write.
 */
#include "SampleTestSupport.h"

#include "engine/core/facade/Core.h"
#include "base/errors/AFileException.h"
#include "firmware/modes/system/ASystemSettings.h"

#include <sys/stat.h>

using namespace SampleTest;

class ASampleTest : public SampleFixture
{
protected:
    // Kick.wav: 100 frames of a stereo ramp in the KICKS category of the user store.
    AHardwareFile Kick(int bits = 16) { return Wav("samples/KICKS/Kick.wav", Ramp(100, 2), 2, bits); }
    // The fixture's manager gives the undo file's location; tests use it to check that no undo
    // copy was made.
    AHardwareFile UndoFile() const { return fManager->GetUndoSample(); }
};

TEST_F(ASampleTest, ANewSampleHasTheDefaults)
{
    ASample sample(Kick());
    ASSERT_TRUE(sample.Sample());
    EXPECT_FALSE(sample.IsDirty());
    EXPECT_EQ(0, sample.ViewMode());
    EXPECT_EQ(-100, sample.AutoTrimLevel());
    // The effect sends start from the installed system settings' input sends.
    EXPECT_EQ(static_cast<int>(ASystemSettings::Installed()->InputFreakSend()), sample.FreakSend());
    EXPECT_EQ(static_cast<int>(ASystemSettings::Installed()->InputVerbSend()), sample.VerbSend());
    EXPECT_EQ(100, sample.TotalFrames());
    EXPECT_EQ("Kick", sample.Name());
    EXPECT_EQ("KICKS", sample.Category());
    EXPECT_TRUE(sample.Writable());
}

TEST_F(ASampleTest, EachEditRewritesTheFileAndUndoSwapsItBack)
{
    struct Case
    {
        const char* name;
        void (*edit)(ASample&);
        long frames;
        float first;   // left channel, frame 0
    };
    // Kick's left channel rises by 0.005 per frame, from 0.005 at frame 0 to 0.5 at frame 99. So
    // reverse starts at 0.5; normalizing doubles the 0.5 peak to 1.0 and frame 0 to 0.01;
    // amplifying by 0.5 gives 0.0025; and Trim(10, 30) keeps 20 frames, starting at frame 10's
    // value of 0.055.
    const Case cases[] = {
        {"reverse", [](ASample& s) { s.Reverse(); }, 100, 0.5f},
        {"normalize", [](ASample& s) { s.Normalize(); }, 100, 0.01f},
        {"amplify", [](ASample& s) { s.Amplify(0.5f); }, 100, 0.0025f},
        {"trim", [](ASample& s) { s.Trim(10, 30); }, 20, 0.055f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const AHardwareFile file = Kick();
        ASample sample(file);
        c.edit(sample);
        EXPECT_TRUE(sample.IsDirty());
        WaveFiles::Wave edited = Read(file);
        ASSERT_TRUE(edited.opened);
        EXPECT_EQ(c.frames, edited.frames);
        EXPECT_NEAR(c.first, edited.At(0, 0), 2e-4f);
        // Undo brings the file back, a second undo the edit again.
        sample.Undo();
        EXPECT_EQ(100, Read(file).frames);
        EXPECT_NEAR(0.005f, Read(file).At(0, 0), 2e-4f);
        // Undo is a swap, so a second undo brings the edit back.
        sample.Undo();
        EXPECT_EQ(c.frames, Read(file).frames);
        // No swap file stays behind, beside the sample or at the store's root.
        EXPECT_FALSE(std::filesystem::exists(file.GetAbsolutePathWithoutCreating() + ".swap"));
        EXPECT_FALSE(std::filesystem::exists(UserPath("tmp")));
    }
}

TEST_F(ASampleTest, UndoOnACleanSampleChangesNothing)
{
    const AHardwareFile file = Kick();
    ASample sample(file);
    // A clean sample has nothing to undo: the file keeps its 100 frames and no undo file is
    // created.
    sample.Undo();
    EXPECT_EQ(100, Read(file).frames);
    EXPECT_FALSE(std::filesystem::exists(UndoFile().GetAbsolutePathWithoutCreating()));
}

TEST_F(ASampleTest, EditsOf16And24BitFilesWriteTheSystemDepth)
{
    for (int bits : {16, 24})
    {
        SCOPED_TRACE(bits);
        // The system depth is set to 16 on each pass. Both the 16-bit and the 24-bit source come
        // back as 16-bit PCM after reversing.
        ASystemSettings::Installed()->SetSamplingBitDepth(16);
        const AHardwareFile file = Kick(bits);
        ASample sample(file);
        sample.Reverse();
        EXPECT_EQ(SF_FORMAT_PCM_16, Read(file).Subtype());
        EXPECT_NEAR(0.5f, Read(file).At(0, 0), 2e-4f);
    }
}

TEST_F(ASampleTest, BackupAndRestoreSwapTheFileAndTheDirtyFlag)
{
    const AHardwareFile file = Kick();
    ASample sample(file);
    // The backup is taken before the edit. The first Restore brings back the original file and the
    // clean flag; the second swaps the reversed file and the dirty flag back in.
    sample.Backup();
    sample.Reverse();
    ASSERT_NEAR(0.5f, Read(file).At(0, 0), 2e-4f);
    sample.Restore();
    EXPECT_NEAR(0.005f, Read(file).At(0, 0), 2e-4f);
    EXPECT_FALSE(sample.IsDirty());
    sample.Restore();
    EXPECT_NEAR(0.5f, Read(file).At(0, 0), 2e-4f);
    EXPECT_TRUE(sample.IsDirty());
}

TEST_F(ASampleTest, RestoreWithoutBackupDoesNothing)
{
    const AHardwareFile file = Kick();
    ASample sample(file);
    sample.Reverse();
    // With no backup taken, Restore leaves both the edit and the dirty flag in place.
    sample.Restore();
    EXPECT_NEAR(0.5f, Read(file).At(0, 0), 2e-4f);
    EXPECT_TRUE(sample.IsDirty());
}

TEST_F(ASampleTest, SetNameEndsInWavAndKeepsTheCategory)
{
    struct Case
    {
        const char* given;
        const char* named;
    };
    // Only a lowercase .wav ending is kept as it is; .aif and .WAV get .wav appended. Snare, with
    // or without .wav, lands in the sample's KICKS category, while an explicit HATS directory is
    // kept.
    const Case cases[] = {{"samples/Snare", "samples/KICKS/Snare.wav"},
                          {"samples/Snare.wav", "samples/KICKS/Snare.wav"},
                          {"samples/Kick.aif", "samples/Kick.aif.wav"},
                          {"samples/Kick.WAV", "samples/Kick.WAV.wav"},
                          {"samples/HATS/Hat", "samples/HATS/Hat.wav"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.given);
        ASample sample(Kick());
        sample.SetName(AHardwareFile(c.given, User()));
        EXPECT_EQ(c.named, sample.File().GetRelativePath());
    }
}

TEST_F(ASampleTest, CategoriesMoveTheIdentityOrTheFile)
{
    const AHardwareFile file = Kick();
    ASample sample(file);
    // SetCategory changes only the sample's path; the file on disk stays where it was. Setting
    // KICKS again afterwards lets the copy cases start from the present category.
    sample.SetCategory("SNARES");
    EXPECT_EQ("samples/SNARES/Kick.wav", sample.File().GetRelativePath());
    EXPECT_TRUE(file.Exists()); // identity only
    sample.SetCategory("KICKS");

    sample.SetCategoryAndCopy("KICKS"); // the present category: nothing
    EXPECT_TRUE(file.Exists());
    // For a writable sample the copy is a move: the new file exists and the old one is gone.
    sample.SetCategoryAndCopy("SNARES");
    EXPECT_EQ("samples/SNARES/Kick.wav", sample.File().GetRelativePath());
    EXPECT_TRUE(sample.File().Exists());
    EXPECT_FALSE(file.Exists()); // a writable sample moves
}

TEST_F(ASampleTest, SaveWritesTheRecordingIntoTheSamplesFile)
{
    const AHardwareFile file = Kick();
    const AHardwareFile take = Wav("temp/Take.wav", Ramp(300, 1), 1);
    ASample sample(file);
    // Loading a recording makes the sample dirty and reports the take's 300 frames before anything
    // is saved. Save then writes those frames into Kick.wav and drops the recording.
    sample.LoadRecordingSample(take);
    EXPECT_TRUE(sample.IsDirty());
    EXPECT_TRUE(sample.HasRecordingSample());
    EXPECT_EQ(300, sample.TotalFrames());
    ASSERT_TRUE(sample.Save(1.0f));
    EXPECT_FALSE(sample.HasRecordingSample());
    EXPECT_FALSE(sample.IsDirty());
    EXPECT_EQ(300, Read(file).frames);
    EXPECT_EQ(300, sample.TotalFrames());
}

TEST_F(ASampleTest, TrimPointsFollowTheEngineRulesAndAutoTrim)
{
    std::vector<float> samples(1000, 0.0f);
    for (int i = 200; i < 600; ++i)
        samples[static_cast<size_t>(i)] = 0.5f;
    ASample sample(Wav("samples/Gap.wav", samples, 1));
    sample.SetTrimEnd(500);
    // A trim start at or past the trim end of 500 is refused, so the start stays 0.
    sample.SetTrimStart(600); // past the end: refused
    EXPECT_EQ(0, sample.TrimStart());
    // Auto trim at -20 moves the points to the ends of the 0.5 region, 200 and 599. Going back to
    // -100 returns them to 0 and the full 1000 frames.
    sample.SetAutoTrimLevel(-20);
    EXPECT_EQ(200, sample.TrimStart());
    EXPECT_EQ(599, sample.TrimEnd());
    sample.SetAutoTrimLevel(-100);
    EXPECT_EQ(0, sample.TrimStart());
    EXPECT_EQ(1000, sample.TrimEnd());
    EXPECT_EQ(-100, sample.AutoTrimLevel());
}

TEST_F(ASampleTest, TextsAndSystemValues)
{
    ASample sample(Wav("samples/Second.wav", std::vector<float>(44100, 0.1f), 1));
    // 44100 frames read as one second. A file that cannot be read gives "invalid".
    EXPECT_EQ("0:0:1.00", sample.LengthAsString());
    EXPECT_EQ("invalid", ASample(AHardwareFile("samples/None.wav", User())).LengthAsString());
    ASystemSettings::Installed()->SetSamplingBitDepth(16);
    // The sample reports the system depth as a flag, 1 for 16 bits. Setting 0 selects 24 bits, and
    // true selects 16.
    EXPECT_EQ(1, sample.SamplingBitDepth());
    sample.SetSamplingBitDepth(0);
    EXPECT_EQ(24, ASystemSettings::Installed()->SamplingBitDepth());
    sample.SetSamplingBitDepth(true);
    EXPECT_EQ(16, ASystemSettings::Installed()->SamplingBitDepth());
}

TEST_F(ASampleTest, ANewSampleNamedFileIsNotWritable)
{
    // A file with this name is reported not writable, even though it is in the user store.
    ASample sample(Wav("samples/NewSample.wav", Ramp(10, 1), 1));
    EXPECT_FALSE(sample.Writable());
}

TEST_F(ASampleTest, AFactorySampleIsNeverEditedInPlace)
{
    // The manager's factory placeholder. Reversing it writes a new file in the user store and
    // leaves the placeholder's contents unchanged.
    const ASampleFile placeholder = fManager->GetNewSample();
    ASSERT_TRUE(placeholder.Exists());
    const std::string before = TestSupport::ReadTextFile(placeholder.GetAbsolutePathWithoutCreating());
    ASample sample(placeholder);
    sample.Reverse();
    EXPECT_EQ(before, TestSupport::ReadTextFile(placeholder.GetAbsolutePathWithoutCreating()));
    EXPECT_EQ(User(), sample.File().GetFilesystem());
    EXPECT_TRUE(sample.File().Exists());
    EXPECT_TRUE(sample.IsDirty());
}

TEST_F(ASampleTest, AStretchLongerThanTheLongestTakeIsRefused)
{
    const AHardwareFile file = Kick();
    ASample sample(file);
    // A stretch factor of 2e6 throws AFileException before anything changes: the sample stays
    // clean and the file keeps 100 frames.
    EXPECT_THROW(sample.TimeStretch(2.0e6f, 1.0f), AFileException);
    EXPECT_FALSE(sample.IsDirty());
    EXPECT_EQ(100, Read(file).frames);
}
