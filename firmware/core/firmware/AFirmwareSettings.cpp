// The firmware's settings node "AFirmware": the last main mode and, per effect bus, its preset
// file and whether it is on.

#include "firmware/core/firmware/AFirmware.h"

#include "base/xml/LocalFileMng.h"
#include "firmware/modes/effects/AEffectPreset.h"
#include "firmware/modes/effects/AEffectPresetFile.h"
#include "firmware/modes/effects/AEffectsModeController.h"

#include <tinyxml.h>

#include <iostream>


namespace
{
    struct SavedMode
    {
        const char* name;
        FirmwareEventType event;
    };

    // Any other name, and a node without "LastMode", starts kit mode.
    const SavedMode kSavedModes[] = {
        {"Pattern", PatternMode}, {"Song", SongMode}, {"Instrument", InstrumentMode}, {"Sample", SampleMode}};

    // A reference that cannot be read is no file.
    AHardwareFile ReadFileReference(TiXmlElement& element)
    {
        AHardwareFile file;
        try
        {
            element >> file;
        }
        catch (...)
        {
            file = AHardwareFile();
        }
        return file;
    }
}

bool AFirmware::ReadPersistentSettings(TiXmlNode& node)
{
    const std::string lastMode = D2Urod::LocalFileMng::readXmlString(&node, "LastMode", "Kit");
    fLastModeEvent = KitMode;
    for (const SavedMode& saved : kSavedModes)
    {
        if (lastMode == saved.name)
            fLastModeEvent = saved.event;
    }

    for (TiXmlElement* preset = node.FirstChildElement("EffectPreset"); preset != nullptr;
         preset = preset->NextSiblingElement("EffectPreset"))
    {
        const std::string busName = D2Urod::LocalFileMng::readXmlString(preset, "BusName", "");
        AHardwareFile file;
        if (TiXmlElement* presetFile = preset->FirstChildElement("PresetFile"))
            file = ReadFileReference(*presetFile);
        if (busName.empty())
            continue;
        // A preset that is gone leaves the bus as it is; its on/off state still comes back.
        if (file.Exists())
        {
            SetEffectPresetFile(busName, file);
            LoadEffectPreset(busName, file);
        }
        int enabled = 0;
        preset->QueryIntAttribute("enabled", &enabled);
        if ((enabled != 0) != AEffectsModeController::IsBusEnabled(busName))
            AEffectsModeController::ToggleEffectBus(busName);
    }
    return true;
}

bool AFirmware::WritePersistentSettings(TiXmlElement& node)
{
    fSettingsWritten.store(true);
    D2Urod::LocalFileMng::writeXmlString(&node, "LastMode", LastModeName());
    for (const auto& [busName, file] : fEffectPresetFiles)
    {
        TiXmlElement preset("EffectPreset");
        preset.SetAttribute("enabled", AEffectsModeController::IsBusEnabled(busName) ? 1 : 0);
        D2Urod::LocalFileMng::writeXmlString(&preset, "BusName", busName);
        TiXmlElement presetFile("PresetFile");
        presetFile << file;
        preset.InsertEndChild(presetFile);
        node.InsertEndChild(preset);
    }
    return true;
}

std::string AFirmware::LastModeName() const
{
    // The main mode even while a dialog is on top: the eldest ancestor of the topmost mode.
    ScopedLock lock(*this);
    AModeController* topmost = TopmostModeController();
    if (topmost == nullptr)
        return "Kit";
    return topmost->GetEldestParentController()->ModeName();
}

void AFirmware::LoadEffectPreset(const std::string& busName, const AHardwareFile& file)
{
    // A preset that is loaded and dropped leaves its values in the bus's effects; one that
    // cannot be read leaves the bus as it is, and says so.
    std::string error;
    std::string unavailable;
    bool loaded = false;
    try
    {
        AEffectPreset preset(file);
        preset.SetEffectBusName(busName);
        loaded = preset.Load(&error);
        if (loaded)
            unavailable = AEffectPresetFile::UnavailableMessage(preset, busName);
    }
    catch (const std::exception& e)
    {
        error = e.what();
    }
    if (loaded)
    {
        // One that names a plug-in or bus missing here loads the rest, and says so.
        if (!unavailable.empty())
        {
            std::cerr << "Effect preset of the " << busName << " bus: " << unavailable << std::endl;
            ShowNote(unavailable);
        }
        return;
    }
    std::cerr << "Effect preset of the " << busName << " bus: " << error << std::endl;
    ShowNote(AEffectPresetFile::UnreadableMessage(file));
}
