#pragma once

#include <iterator>
#include <string>
#include <vector>

class TiXmlElement;
class TiXmlNode;

// The device and host settings of the firmware, one instance owned by the firmware
// (AFirmware::SystemSettingsSingleton), kept as the "SystemSettings" child of the settings
// document. So far what start-up and shutdown need: the master volume, reading and writing the
// node, pushing the settings to the engine (Apply) with the errors that collects, and the
// constant choice tables that the value formatters print.
class ASystemSettings
{
public:
    static constexpr const char* kPersistentSettingsNode = "SystemSettings";

    // PPQ choices for new patterns.
    static constexpr int sPpqs[] = {24, 48, 96, 120, 240, 480, 960};
    static constexpr int sNumPpqs = static_cast<int>(std::size(sPpqs));

    // Audio buffer sizes in frames.
    static constexpr int sBufferSizes[] = {32, 64, 128, 256, 512, 1024, 2048, 4096};
    static constexpr int sNumBufferSizes = static_cast<int>(std::size(sBufferSizes));

    // The defaults.
    ASystemSettings();
    ASystemSettings(const ASystemSettings&) = default;
    ASystemSettings& operator=(const ASystemSettings&) = default;
    ~ASystemSettings();

    // Every setting back to its default; the initialisation errors stay.
    void UseDefaultSettings();
    // The "SystemSettings" node: a missing or empty key reads as its default. Both answer true.
    bool ReadPersistentSettings(TiXmlNode& node);
    bool WritePersistentSettings(TiXmlElement& node);

    // Pushes the settings to the engine, collecting error texts instead of failing.
    void Apply();
    std::vector<std::string> GetInitializationErrors() const { return fInitializationErrors; }

    // Master output gain, linear (1.0 is unity).
    float MasterVolume() const { return fMasterVolume; }
    // Stores the gain and posts the MasterVolume event, whose fallback sets the engine's.
    void SetMasterVolume(float volume);

    // True when the program runs as a plug-in inside a host.
    bool IsPlugInMode() const;

    // Bit depth (16 or 24) of exported files and of recorded samples.
    int ExportBitDepth() const { return fExportBitDepth; }
    int SamplingBitDepth() const { return fSamplingBitDepth; }

private:
    std::vector<std::string> fInitializationErrors;
    float fMasterVolume;
    int fExportBitDepth = 16;
    int fSamplingBitDepth = 16;
};
