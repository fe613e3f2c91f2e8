// The settings document reader, and the nodes of it that can be read without the firmware
// running: the system settings ("SystemSettings"), the desktop settings ("DesktopSettings")
// and the effect preset references of the firmware's node ("AFirmware"), read as the firmware
// reads them.

#include "FuzzSupport.h"

#include "desktop/shell/app/ADesktopSettings.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "base/files/AHardwareFile.h"
#include "firmware/storage/ASettingsDocument.h"

#include <tinyxml.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace
{
    // The file manager hands each owner a copy of its element.
    const TiXmlElement* Node(const TiXmlDocument& document, const char* name)
    {
        const TiXmlElement* root = document.RootElement();
        return root != nullptr ? root->FirstChildElement(name) : nullptr;
    }

    void ReadSystemSettings(const TiXmlElement* node)
    {
        ASystemSettings settings;
        if (node != nullptr)
        {
            TiXmlElement copy(*node);
            if (!settings.ReadPersistentSettings(&copy))
                settings.UseDefaultSettings();
        }
        // The gain the engine gets is a gain the panel's slider can show.
        const float volume = settings.MasterVolume();
        if (!std::isfinite(volume) || volume < 0.0f || volume > ASystemSettings::kMaxMasterVolume)
            __builtin_trap();
    }

    void ReadDesktopSettings(const TiXmlElement* node)
    {
        ADesktopSettings settings;
        std::unique_ptr<TiXmlElement> copy(node != nullptr ? new TiXmlElement(*node) : nullptr);
        settings.ReadPersistentSettings(copy.get());
        std::string pack;
        std::string mode;
        settings.PlazmMode(pack, mode);
        if (pack.size() > 256 || mode.size() > 256)
            __builtin_trap();
    }

    // The preset files of the effect buses are file references; one that would leave its
    // store names no file.
    void ReadEffectPresets(const TiXmlElement* node)
    {
        if (node == nullptr)
            return;
        TiXmlElement copy(*node);
        for (TiXmlElement* preset = copy.FirstChildElement("EffectPreset"); preset != nullptr;
             preset = preset->NextSiblingElement("EffectPreset"))
        {
            TiXmlElement* presetFile = preset->FirstChildElement("PresetFile");
            if (presetFile == nullptr)
                continue;
            AHardwareFile file;
            *presetFile >> file;
            const std::string& path = file.GetRelativePath();
            if (!path.empty() && (path[0] == '/' || path == ".." || path.compare(0, 3, "../") == 0
                                  || path.find("/../") != std::string::npos
                                  || (path.size() >= 3 && path.compare(path.size() - 3, 3, "/..") == 0)))
                __builtin_trap();
        }
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TiXmlDocument document;
    std::string error;
    if (!ASettingsDocument::Parse(reinterpret_cast<const char*>(data), size, document, error))
        return 0;
    ReadSystemSettings(Node(document, ASystemSettings::kPersistentSettingsNode));
    ReadDesktopSettings(Node(document, ADesktopSettings::kPersistentSettingsNode));
    ReadEffectPresets(Node(document, AFirmware::kPersistentSettingsNode));
    return 0;
}
