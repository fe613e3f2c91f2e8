/*
 * Checks ASampleFile's rules for which files it can load, and its handling of file permissions
 * through chmod and stat on real files in the fixture's store. Loading goes by the path alone, so
 * paths on an invalid filesystem are enough there. The permission tests need files the fixture has
 * written.
 */
#include "SampleTestSupport.h"

#include "base/errors/AFileException.h"

#include <sys/stat.h>

using namespace SampleTest;

TEST(ASampleFileTest, LoadsWholeSupportedExtensionsInAnyCase)
{
    struct Case
    {
        const char* path;
        bool loadable;
    };
    // Extensions match as a whole word and in any case: .wav, .aif, .aiff and .tnsd load. A
    // fragment of one (.if, .av), an empty extension or none at all does not.
    const Case cases[] = {{"samples/Kick.wav", true},  {"samples/Kick.WAV", true},  {"samples/Kick.aif", true},
                          {"samples/Kick.aiff", true}, {"samples/Kick.tnsd", true}, {"samples/Kick.mp3", false},
                          {"samples/Kick.flac", false}, {"samples/Kick", false},    {"samples/Kick.if", false},
                          {"samples/Kick.av", false},  {"samples/Kick.", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // The static and the member CanLoad must agree on every path.
        EXPECT_EQ(c.loadable, ASampleFile::CanLoad(AHardwareFile(c.path, AFilesystem::kInvalidFilesystem)));
        EXPECT_EQ(c.loadable, ASampleFile(AHardwareFile(c.path, AFilesystem::kInvalidFilesystem)).CanLoad());
    }
}

class ASampleFilePermissions : public SampleFixture
{
};

TEST_F(ASampleFilePermissions, AnyWriteBitMakesAFileWritable)
{
    const AHardwareFile file = Wav("samples/Perm.wav", Ramp(10, 1), 1);
    const std::string path = file.GetAbsolutePathWithoutCreating();
    struct Case
    {
        mode_t mode;
        bool writable;
    };
    // One write bit is enough, whether for owner (0644), group (0464) or others (0446); 0444 has
    // none.
    for (const Case& c : {Case{0444, false}, Case{0644, true}, Case{0464, true}, Case{0446, true}})
    {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(0, ::chmod(path.c_str(), c.mode));
        EXPECT_EQ(c.writable, ASampleFile(file).IsWritable());
    }
}

TEST_F(ASampleFilePermissions, SetWritableGivesOwnerWriteAndEveryoneRead)
{
    // The name with blanks, $(x) and quotes checks that SetWritable still reaches such a file.
    const AHardwareFile file = Wav("samples/With blanks $(x) \"q\".wav", Ramp(10, 1), 1);
    const std::string path = file.GetAbsolutePathWithoutCreating();
    ASSERT_EQ(0, ::chmod(path.c_str(), 0400));
    ASampleFile(file).SetWritable();
    struct stat status;
    ASSERT_EQ(0, ::stat(path.c_str(), &status));
    // Starting from 0400, the permission bits become exactly 0644.
    EXPECT_EQ(0644u, status.st_mode & 0777u);
    EXPECT_TRUE(ASampleFile(file).IsWritable());
}

TEST_F(ASampleFilePermissions, AMissingFileIsReportedNotGuessed)
{
    const ASampleFile missing(AHardwareFile("samples/Missing.wav", User()));
    try
    {
        // A missing file throws instead of answering false. The message holds the errno text and
        // the absolute path, ended by a newline.
        missing.IsWritable();
        FAIL() << "no exception";
    }
    catch (const AFileException& error)
    {
        const std::string text = error.what();
        EXPECT_NE(std::string::npos, text.find("stat failed, errno: "));
        EXPECT_NE(std::string::npos, text.find(missing.GetAbsolutePathWithoutCreating() + "\n"));
    }
    try
    {
        missing.SetWritable();
        FAIL() << "no exception";
    }
    catch (const AFileException& error)
    {
        EXPECT_NE(std::string::npos, std::string(error.what()).find("Could not change permissions"));
    }
}
