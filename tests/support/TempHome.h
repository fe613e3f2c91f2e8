#pragma once

#include <string>

namespace TestSupport
{
    // A fresh, empty home folder for one test. While it lives, HOME points at it,
    // XDG_CONFIG_HOME is unset and ALSA reads only the home's .asoundrc, which holds the
    // null-output configuration (ALSA_CONFIG_PATH points at it), so PortAudio lists real
    // (silent) devices on a machine without a sound card and loads none of the system's
    // ALSA plug-ins.
    // Restores the environment and removes the folder when destroyed.
    class TempHome
    {
    public:
        TempHome();
        ~TempHome();
        TempHome(const TempHome&) = delete;
        TempHome& operator=(const TempHome&) = delete;

        const std::string& Path() const { return fPath; }

        // Path of a file or folder inside the home folder.
        std::string operator/(const std::string& relative) const { return fPath + "/" + relative; }

    private:
        std::string fPath;
        std::string fOldHome;
        std::string fOldConfig;
        std::string fOldAlsaConfig;
        bool fHadHome = false;
        bool fHadConfig = false;
        bool fHadAlsaConfig = false;
    };

    // A fresh temporary folder, removed when destroyed.
    class TempFolder
    {
    public:
        TempFolder();
        ~TempFolder();
        TempFolder(const TempFolder&) = delete;
        TempFolder& operator=(const TempFolder&) = delete;

        const std::string& Path() const { return fPath; }
        std::string operator/(const std::string& relative) const { return fPath + "/" + relative; }

    private:
        std::string fPath;
    };

    // The ALSA configuration with the null devices, and the file that holds it.
    std::string AlsaNullConfiguration();
    std::string AlsaConfigurationPath();

    // Writes `text` to `path`, creating parent folders. Returns false on failure.
    bool WriteTextFile(const std::string& path, const std::string& text);

    // Reads a whole file; empty when it cannot be read.
    std::string ReadTextFile(const std::string& path);
}
