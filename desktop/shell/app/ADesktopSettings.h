#pragma once

#include <mutex>
#include <string>
#include <vector>

class TiXmlElement;

// The desktop program's own settings, kept in the settings document under "DesktopSettings":
// the panel skin ("PlazmPack", "PlazmModeName"), the versions the user chose to skip
// ("IgnoredVersions", one "Version" each) and whether the program asks for a newer version at
// start-up ("CheckForUpdates"). Every change is written to the document at once.
class ADesktopSettings
{
public:
    static constexpr const char* kPersistentSettingsNode = "DesktopSettings";

    ADesktopSettings();

    // The one instance of the program.
    static ADesktopSettings& Instance();

    void UseDefaultSettings();
    bool ReadPersistentSettings(TiXmlElement* node);
    bool WritePersistentSettings(TiXmlElement* node) const;
    // Reads the document's node, when the firmware's file manager exists.
    void Load();

    void PlazmMode(std::string& pack, std::string& mode) const;
    void SetPlazmMode(const std::string& pack, const std::string& mode);
    bool ShouldIgnoreVersion(const std::string& version) const;
    void AddVersionToIgnore(const std::string& version);
    bool CheckForUpdates() const;
    void SetCheckForUpdates(bool check);

private:
    void Save();

    mutable std::recursive_mutex fLock;
    std::string fPlazmPack;
    std::string fPlazmModeName;
    std::vector<std::string> fIgnoredVersions;
    bool fCheckForUpdates;
};
