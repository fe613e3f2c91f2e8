/*
 * Keeps one effect bus's preset: the effects it names, one handler per exposed port of each, a
 * value cache and the file state. fProperties owns every handler and keeps each effect's handlers
 * together. fEffectProperties maps effect names to the same pointers, so an effect's group can be
 * found and removed. Handlers are made from the ports the effect manager reports for the slot
 * running the effect; they can be dropped and rebuilt lazily through PropertiesSize.
 */
#include "firmware/modes/effects/AEffectPreset.h"

#include "engine/core/facade/CorePluginMode.h"
#include "engine/effects/AEffectProperty.h"
#include "engine/effects/ATempoSyncProperty.h"
#include "firmware/modes/effects/AEffectManagerAccess.h"
#include "firmware/modes/effects/AEffectPresetFile.h"
#include "firmware/modes/effects/AEffectPresetFloatPropertyHandler.h"
#include "firmware/modes/effects/AEffectPresetTempoSyncPropertyHandler.h"

#include <algorithm>
#include <iostream>
#include <memory>

namespace
{
    void DeleteHandler(const AEffectPresetPropertyHandler* handler)
    {
        delete handler;
    }

    // A handler over a port: plain for integer and toggle ports, continuous otherwise.
    AEffectPresetPropertyHandler* ANewEffectPresetPropertyHandler(EffectsApi::AEffectProperty* port,
                                                                  const std::string& effectName)
    {
        if (port->IsInteger() || port->IsToggle())
            return new AEffectPresetPropertyHandler(port, effectName, true);
        return new AEffectPresetFloatPropertyHandler(port, effectName);
    }

    // A clone of the same kind: a tempo-sync handler with its own sync property, the others
    // over the same port.
    AEffectPresetPropertyHandler* ANewEffectPresetPropertyHandler(const AEffectPresetPropertyHandler& handler)
    {
        // Each kind is copied through its own copy constructor so the clone keeps its dynamic
        // type. Anything that is neither tempo-sync nor continuous is copied as the base handler.
        if (auto* sync = dynamic_cast<const AEffectPresetTempoSyncPropertyHandler*>(&handler))
            return new AEffectPresetTempoSyncPropertyHandler(*sync);
        if (auto* continuous = dynamic_cast<const AEffectPresetFloatPropertyHandler*>(&handler))
            return new AEffectPresetFloatPropertyHandler(*continuous);
        return new AEffectPresetPropertyHandler(handler);
    }
}

AEffectPreset::AEffectPreset() : AEffectPreset(AHardwareFile())
{
}

AEffectPreset::AEffectPreset(const AHardwareFile& file) : fDirty(false), fWritable(true), fPath(file)
{
}

AEffectPreset::AEffectPreset(const TiXmlElement& element) : AEffectPreset()
{
    AEffectPresetFile::LoadFromXml(this, element);
    // A freshly read preset starts clean, whatever the read marked.
    fDirty = false;
}

// Missing plug-ins and the unknown bus name are not copied. Handlers are cloned in the multimap's
// order, by effect name, so each effect's group stays together in fProperties.
AEffectPreset::AEffectPreset(const AEffectPreset& other)
    : fDirty(false), fWritable(true), fPath(other.fPath), fEffectBusName(other.fEffectBusName),
      fCachedValues(other.fCachedValues)
{
    try
    {
        for (const auto& [name, handler] : other.fEffectProperties)
        {
            fEffectNames.insert(name);
            AppendHandler(name, ANewEffectPresetPropertyHandler(*handler));
        }
    }
    catch (...)
    {
        // A throwing constructor runs no destructor, so the handlers already cloned are deleted
        // here before rethrowing.
        ClearAndDeletePropertyHandlers();
        throw;
    }
}

AEffectPreset::~AEffectPreset()
{
    ClearAndDeletePropertyHandlers();
}

std::string AEffectPreset::FileExtension()
{
    return "tnep";
}

std::string AEffectPreset::Name() const
{
    return fPath.GetFileBaseName();
}

AEffectPreset& AEffectPreset::SetPath(const AHardwareFile& file)
{
    fPath = file;
    // A file with any other extension gets "tnep" set before the preset is marked dirty.
    if (fPath.GetFileExtension() != FileExtension())
        fPath.SetFileExtension(FileExtension());
    return Dirty();
}

bool AEffectPreset::IsDirty() const
{
    return fDirty && !Core::IsPluginMode();
}

AEffectPreset& AEffectPreset::Dirty()
{
    fDirty = true;
    return *this;
}

bool AEffectPreset::Load(const AHardwareFile& file, std::string* error)
{
    // LoadFromFile may change the path and dirty flag along the way, so a failed load restores
    // both.
    const AHardwareFile oldPath = fPath;
    const bool oldDirty = fDirty;
    if (!AEffectPresetFile::LoadFromFile(this, file, error))
    {
        fPath = oldPath;
        fDirty = oldDirty;
        return false;
    }
    fPath = file;
    fDirty = false;
    return true;
}

bool AEffectPreset::Load(std::string* error)
{
    // Copied so the file being read stays fixed even if the load changes fPath.
    const AHardwareFile file = fPath;
    return Load(file, error);
}

bool AEffectPreset::Save()
{
    if (!fWritable)
        return false;
    if (!AEffectPresetFile::SaveToFile(this))
        return false;
    fDirty = false;
    return true;
}

AEffectPreset& AEffectPreset::AddEffect(const std::string& effectName)
{
    // A duplicate name adds no handlers but still marks the preset dirty.
    if (fEffectNames.insert(effectName).second)
        AddPropertyHandlersForEffect(effectName);
    return Dirty();
}

void AEffectPreset::AppendHandler(const std::string& effectName, const AEffectPresetPropertyHandler* handler)
{
    // The unique_ptr deletes the handler if push_back throws. Once the vector holds it,
    // fProperties owns it and the multimap only points at it.
    std::unique_ptr<const AEffectPresetPropertyHandler> owned(handler);
    fProperties.push_back(handler);
    owned.release();
    fEffectProperties.emplace(effectName, handler);
}

void AEffectPreset::AddPropertyHandlersForEffect(const std::string& effectName)
{
    AEffectManagerAccess& manager = AEffectManagerAccess::Get();
    const int slot = manager.RunningEffectSlot(effectName);
    if (slot < 0)
    {
        std::cerr << "Effect Preset: " << fPath << ".\nSkipping effect " << effectName
                  << ", which no effect bus runs.\n";
        return;
    }
    for (EffectsApi::AEffectProperty* port : manager.EffectPluginProperties(slot))
    {
        if (port == nullptr)
            continue;
        const AEffectPresetPropertyHandler* handler = ANewEffectPresetPropertyHandler(port, effectName);
        AppendHandler(effectName, handler);
        // The sync handler follows its port's handler directly, inside the effect's group.
        if (handler->IsTempoSyncable())
        {
            // The sync property is held by the unique_ptr until the handler that takes it is
            // built, so a throw from new frees it.
            auto sync = std::make_unique<EffectsApi::ATempoSyncProperty>(port);
            const AEffectPresetPropertyHandler* syncHandler =
                new AEffectPresetTempoSyncPropertyHandler(sync.get(), effectName);
            sync.release();
            AppendHandler(effectName, syncHandler);
        }
    }
}

AEffectPreset& AEffectPreset::RemoveEffect(const std::string& effectName)
{
    // An effect not in the preset is only logged, yet the preset is still marked dirty.
    if (fEffectNames.find(effectName) == fEffectNames.end())
    {
        std::cout << "Effect Preset: " << fPath << ".\nTrying to remove effect " << effectName
                  << " which wasn't in this effect preset.\n";
        return Dirty();
    }
    const auto range = fEffectProperties.equal_range(effectName);
    for (auto entry = range.first; entry != range.second; ++entry)
    {
        // Each handler leaves the owning vector before it is deleted, so no freed pointer stays in
        // fProperties.
        fProperties.erase(std::remove(fProperties.begin(), fProperties.end(), entry->second), fProperties.end());
        DeleteHandler(entry->second);
    }
    fEffectProperties.erase(range.first, range.second);
    fEffectNames.erase(effectName);
    return Dirty();
}

void AEffectPreset::ClearAndDeletePropertyHandlers()
{
    std::for_each(fProperties.begin(), fProperties.end(), DeleteHandler);
    fProperties.clear();
    fEffectProperties.clear();
}

int AEffectPreset::PropertiesSize()
{
    // With no handlers, e.g. after ClearAndDeletePropertyHandlers, every named effect is rebuilt
    // in name order. If no bus runs any of them, the count stays 0 and the rebuild is tried again
    // on the next call.
    if (fProperties.empty())
    {
        for (const std::string& name : fEffectNames)
            AddPropertyHandlersForEffect(name);
    }
    return static_cast<int>(fProperties.size());
}

AEffectPreset::HandlerIterator AEffectPreset::EffectPropertiesBegin(const std::string& effectName) const
{
    const auto first = fEffectProperties.find(effectName);
    if (first == fEffectProperties.end())
        return fProperties.end();
    // Assumes the multimap entry found opens the effect's contiguous group in fProperties.
    return std::find(fProperties.begin(), fProperties.end(), first->second);
}

AEffectPreset::HandlerIterator AEffectPreset::EffectPropertiesEnd(const std::string& effectName) const
{
    const HandlerIterator begin = EffectPropertiesBegin(effectName);
    const auto count = static_cast<Handlers::difference_type>(fEffectProperties.count(effectName));
    // The count is clamped to what remains, so the end never passes fProperties.end(). For an
    // unknown name, begin is already end and the count is 0.
    return begin + std::min(count, std::distance(begin, fProperties.end()));
}

void AEffectPreset::CacheProperty(const std::string& name, float value)
{
    fCachedValues[name] = value;
}

void AEffectPreset::CacheProperties()
{
    for (const std::string& name : fEffectNames)
    {
        for (HandlerIterator handler = EffectPropertiesBegin(name); handler != EffectPropertiesEnd(name); ++handler)
            CacheProperty((*handler)->fName, (*handler)->Value());
    }
}

float AEffectPreset::GetCachedValue(const std::string& name) const
{
    const auto entry = fCachedValues.find(name);
    // HasCachedValue tells a cached -1 apart from a missing name.
    return entry != fCachedValues.end() ? entry->second : -1.0f;
}

bool AEffectPreset::HasCachedValue(const std::string& name) const
{
    return fCachedValues.find(name) != fCachedValues.end();
}

void AEffectPreset::SetUnavailable(const std::vector<std::string>& missingPlugins, const std::string& unknownBusName)
{
    fMissingPlugins = missingPlugins;
    fUnknownBusName = unknownBusName;
}
