/*
 * Holds the desktop settings behind one recursive mutex and moves them to and from a TinyXML node.
 * ReadPersistentSettings resets to defaults and then overlays whatever children exist, so a
 * partial or missing node still gives full settings. Every setter changes state under the lock,
 * then calls Save, which hands this object to the firmware's file manager only when one is
 * installed. The lock is recursive because ReadPersistentSettings calls UseDefaultSettings while
 * holding it.
 */
#include "desktop/shell/app/ADesktopSettings.h"

#include "firmware/storage/AHardwareFileManager.h"

#include <tinyxml.h>

#include <algorithm>

namespace
{
    std::string ChildText(const TiXmlElement* node, const char* name, const std::string& fallback)
    {
        // A missing child, or one without text, yields the fallback.
        const TiXmlElement* child = node->FirstChildElement(name);
        if (child == nullptr)
            return fallback;
        const char* text = child->GetText();
        return text != nullptr ? std::string(text) : fallback;
    }

    void AddChildText(TiXmlElement* node, const char* name, const std::string& text)
    {
        // InsertEndChild copies the element, so this local can go out of scope afterwards.
        TiXmlElement child(name);
        child.InsertEndChild(TiXmlText(text));
        node->InsertEndChild(child);
    }

    // Texts read from the document are names, not essays.
    const size_t kMaxText = 256;
    const size_t kMaxIgnoredVersions = 64;
}

ADesktopSettings::ADesktopSettings()
{
    UseDefaultSettings();
}

ADesktopSettings& ADesktopSettings::Instance()
{
    // Created on first use.
    static ADesktopSettings settings;
    return settings;
}

void ADesktopSettings::UseDefaultSettings()
{
    const std::lock_guard<std::recursive_mutex> lock(fLock);
    fPlazmPack = "Factory";
    fPlazmModeName = "Black";
    fIgnoredVersions.clear();
    fCheckForUpdates = true;
}

bool ADesktopSettings::ReadPersistentSettings(TiXmlElement* node)
{
    const std::lock_guard<std::recursive_mutex> lock(fLock);
    // Defaults first: any child absent from the node keeps its default value, and a null node
    // leaves all defaults.
    UseDefaultSettings();
    if (node == nullptr)
        return true;
    fPlazmPack = ChildText(node, "PlazmPack", fPlazmPack).substr(0, kMaxText);
    fPlazmModeName = ChildText(node, "PlazmModeName", fPlazmModeName).substr(0, kMaxText);
    // Only the exact text "false" turns checking off. "FALSE", "no" or an empty element all leave
    // it on.
    fCheckForUpdates = ChildText(node, "CheckForUpdates", "true") != "false";
    if (const TiXmlElement* versions = node->FirstChildElement("IgnoredVersions"))
        for (const TiXmlElement* v = versions->FirstChildElement("Version");
             v != nullptr && fIgnoredVersions.size() < kMaxIgnoredVersions; v = v->NextSiblingElement("Version"))
            if (v->GetText() != nullptr)
                fIgnoredVersions.push_back(std::string(v->GetText()).substr(0, kMaxText));
    return true;
}

bool ADesktopSettings::WritePersistentSettings(TiXmlElement* node) const
{
    const std::lock_guard<std::recursive_mutex> lock(fLock);
    // Children are written in the order they are read back: pack, mode, update flag, then the
    // version list.
    AddChildText(node, "PlazmPack", fPlazmPack);
    AddChildText(node, "PlazmModeName", fPlazmModeName);
    AddChildText(node, "CheckForUpdates", fCheckForUpdates ? "true" : "false");
    TiXmlElement versions("IgnoredVersions");
    for (const std::string& version : fIgnoredVersions)
        AddChildText(&versions, "Version", version);
    node->InsertEndChild(versions);
    return true;
}

void ADesktopSettings::Load()
{
    // Without an installed file manager the current values stay as they are.
    if (AHardwareFileManager* files = AHardwareFileManager::Installed())
        files->ReadPersistentSettings(this);
}

void ADesktopSettings::Save()
{
    if (AHardwareFileManager* files = AHardwareFileManager::Installed())
        files->WritePersistentSettings(this);
}

void ADesktopSettings::PlazmMode(std::string& pack, std::string& mode) const
{
    const std::lock_guard<std::recursive_mutex> lock(fLock);
    pack = fPlazmPack;
    mode = fPlazmModeName;
}

void ADesktopSettings::SetPlazmMode(const std::string& pack, const std::string& mode)
{
    {
        const std::lock_guard<std::recursive_mutex> lock(fLock);
        // An unchanged choice returns early and saves nothing.
        if (pack == fPlazmPack && mode == fPlazmModeName)
            return;
        fPlazmPack = pack;
        fPlazmModeName = mode;
    }
    Save();
}

bool ADesktopSettings::ShouldIgnoreVersion(const std::string& version) const
{
    const std::lock_guard<std::recursive_mutex> lock(fLock);
    return std::find(fIgnoredVersions.begin(), fIgnoredVersions.end(), version) != fIgnoredVersions.end();
}

void ADesktopSettings::AddVersionToIgnore(const std::string& version)
{
    {
        const std::lock_guard<std::recursive_mutex> lock(fLock);
        // No check for duplicates: the same version added twice appears twice, and the 64 limit
        // applies only when reading.
        fIgnoredVersions.push_back(version);
    }
    Save();
}

bool ADesktopSettings::CheckForUpdates() const
{
    const std::lock_guard<std::recursive_mutex> lock(fLock);
    return fCheckForUpdates;
}

void ADesktopSettings::SetCheckForUpdates(bool check)
{
    {
        const std::lock_guard<std::recursive_mutex> lock(fLock);
        fCheckForUpdates = check;
    }
    Save();
}
