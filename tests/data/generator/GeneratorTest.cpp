#include "FactoryStore.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace
{
using namespace FactoryStore;
using TestSupport::TempFolder;

// Starts the generator on `folder`; its process id.
pid_t StartGenerator(const std::string& folder)
{
    const pid_t child = fork();
    if (child == 0)
    {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0)
        {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execl(TANDOR_FACTORY_GENERATOR, TANDOR_FACTORY_GENERATOR, folder.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

// The exit status of a started generator.
int Finished(pid_t child)
{
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Two runs give the same files, byte for byte, and the same as the store of this build.
TEST(FactoryGenerator, IsDeterministic)
{
    TempFolder first;
    TempFolder second;
    // Side by side, so that the test takes the time of one run.
    const pid_t one = StartGenerator(first.Path());
    const pid_t two = StartGenerator(second.Path());
    ASSERT_EQ(Finished(one), 0);
    ASSERT_EQ(Finished(two), 0);
    const std::vector<std::string> files = FilesUnder(first.Path(), ".wav");
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(FilesUnder(second.Path(), ".wav"), files);
    for (const std::string& file : files)
    {
        const std::string bytes = Bytes(first / file);
        EXPECT_FALSE(bytes.empty()) << file;
        EXPECT_EQ(bytes, Bytes(second / file)) << file;
        EXPECT_EQ(bytes, Bytes(Path() + "/" + file)) << file;
    }
}

TEST(FactoryGenerator, RefusesAMissingOrUnwritableFolder)
{
    EXPECT_NE(Finished(StartGenerator("/proc/no-such-place")), 0);
}
}
