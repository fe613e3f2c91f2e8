/*
 * Gives each test a throwaway home folder, or a bare temporary folder, plus helpers that write and
 * read whole text files. TempHome saves HOME, XDG_CONFIG_HOME and ALSA_CONFIG_PATH, points HOME at
 * a fresh folder and copies the null ALSA configuration into its .asoundrc. Its destructor puts
 * the variables back and deletes the folder.
 */
#include "TempHome.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace TestSupport
{
namespace
{
    std::string MakeTempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "tandor-test-XXXXXX").string();
        // mkdtemp overwrites the trailing XXXXXX in place, so pattern must be a writable buffer
        // and afterwards holds the created path.
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder");
        return pattern;
    }
}

std::string AlsaConfigurationPath()
{
    // The build must define TANDOR_TEST_SUPPORT_DIR as a string literal; adjacent literals join
    // into one path.
    return TANDOR_TEST_SUPPORT_DIR "/asoundrc";
}

std::string AlsaNullConfiguration()
{
    return ReadTextFile(AlsaConfigurationPath());
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
    std::error_code error;
    // Errors are swallowed here; a folder that could not be made shows up as a failed stream
    // below.
    fs::create_directories(fs::path(path).parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // An unopened file inserts nothing, so the result is empty.
    text << in.rdbuf();
    return text.str();
}

TempHome::TempHome() : fPath(MakeTempFolder())
{
    if (const char* home = std::getenv("HOME"))
    {
        fHadHome = true;
        fOldHome = home;
    }
    if (const char* config = std::getenv("XDG_CONFIG_HOME"))
    {
        fHadConfig = true;
        fOldConfig = config;
    }
    if (const char* alsa = std::getenv("ALSA_CONFIG_PATH"))
    {
        fHadAlsaConfig = true;
        fOldAlsaConfig = alsa;
    }
    setenv("HOME", fPath.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    WriteTextFile(fPath + "/.asoundrc", AlsaNullConfiguration());
    // ALSA reads the home's file alone, not the system's configuration: plug-ins a machine
    // has installed (pulse, jack) never load into a test.
    setenv("ALSA_CONFIG_PATH", (fPath + "/.asoundrc").c_str(), 1);
}

TempHome::~TempHome()
{
    if (fHadHome)
        setenv("HOME", fOldHome.c_str(), 1);
    else
        unsetenv("HOME");
    // When XDG_CONFIG_HOME was absent it stays unset, as the constructor left it.
    if (fHadConfig)
        setenv("XDG_CONFIG_HOME", fOldConfig.c_str(), 1);
    if (fHadAlsaConfig)
        setenv("ALSA_CONFIG_PATH", fOldAlsaConfig.c_str(), 1);
    else
        unsetenv("ALSA_CONFIG_PATH");
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(fPath, error);
}

TempFolder::TempFolder() : fPath(MakeTempFolder()) {}

TempFolder::~TempFolder()
{
    std::error_code error;
    fs::remove_all(fPath, error);
}
}
