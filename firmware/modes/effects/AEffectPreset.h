#pragma once

#include "base/files/AHardwareFile.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class AEffectPresetPropertyHandler;
class TiXmlElement;

// The stored setting of one effect bus: its file, its bus, the effects it runs and one property
// handler per exposed control port of each (plus a "Sync" handler after each tempo-syncable
// port). The handlers act on the running effects, so there is no apply step: loading a preset
// sets the bus at once and destroying one leaves the effects as they are. A save writes the
// value cache, which the effects mode refreshes from the running effects before it saves,
// copies or hands a preset to a prompt.
//
// The handlers of one effect stand together in the handler list, in the order the effect
// manager lists its ports. Handlers point into the effect manager's property lists and must
// not be used once the manager has rebuilt the list they point into (a change of the freak
// effect); the value cache and the names stay usable.
//
// Threads: the firmware event thread.
class AEffectPreset
{
public:
    typedef std::vector<const AEffectPresetPropertyHandler*> Handlers;
    typedef Handlers::const_iterator HandlerIterator;
    typedef std::set<std::string>::const_iterator NameIterator;

    AEffectPreset();
    explicit AEffectPreset(const AHardwareFile& file);
    // Reads the element as the content of a preset file's root.
    explicit AEffectPreset(const TiXmlElement& element);
    // Clean and writable, whatever the source was; only effects that had handlers come along.
    AEffectPreset(const AEffectPreset& other);
    AEffectPreset& operator=(const AEffectPreset&) = delete;
    ~AEffectPreset();

    static std::string FileExtension();

    const AHardwareFile& Path() const { return fPath; }
    std::string Name() const;
    // The file, with the extension "tnep"; marks the preset dirty.
    AEffectPreset& SetPath(const AHardwareFile& file);
    bool Writable() const { return fWritable; }
    void SetWritable(bool writable) { fWritable = writable; }
    std::string EffectBusName() const { return fEffectBusName; }
    void SetEffectBusName(const std::string& busName) { fEffectBusName = busName; }
    // Never in plug-in mode.
    bool IsDirty() const;
    AEffectPreset& Dirty();

    // Reads the file into the preset; true and clean on success, unchanged on failure (with
    // what was wrong in `error` when one is given).
    bool Load(const AHardwareFile& file, std::string* error = nullptr);
    bool Load(std::string* error = nullptr);
    // Writes the preset to its file when it is writable; true and clean on success.
    bool Save();

    // Adds the effect and its handlers; an effect already held keeps the handlers it has.
    AEffectPreset& AddEffect(const std::string& effectName);
    // Adds one handler per port of the effect as its bus runs it now. An effect that no bus
    // runs (neither a fixed bus's nor the freak effect selected now) gets none, with a warning.
    void AddPropertyHandlersForEffect(const std::string& effectName);
    // Drops the effect and its handlers; the cache stays.
    AEffectPreset& RemoveEffect(const std::string& effectName);
    void ClearAndDeletePropertyHandlers();

    // Rebuilds the handlers of every effect first when there are none.
    int PropertiesSize();
    HandlerIterator PropertiesBegin() const { return fProperties.begin(); }
    HandlerIterator PropertiesEnd() const { return fProperties.end(); }
    HandlerIterator EffectPropertiesBegin(const std::string& effectName) const;
    HandlerIterator EffectPropertiesEnd(const std::string& effectName) const;
    NameIterator EffectNamesBegin() const { return fEffectNames.begin(); }
    NameIterator EffectNamesEnd() const { return fEffectNames.end(); }
    int EffectNamesSize() const { return static_cast<int>(fEffectNames.size()); }

    void CacheProperty(const std::string& name, float value);
    // Every handler's live value, under its name.
    void CacheProperties();
    // -1 when the name was never cached.
    float GetCachedValue(const std::string& name) const;
    bool HasCachedValue(const std::string& name) const;

    // What the last read named that this program cannot run: the effects whose plug-in is not
    // installed, in the order read, and a bus name it does not have (empty when none). A copy
    // starts without them.
    const std::vector<std::string>& MissingPlugins() const { return fMissingPlugins; }
    const std::string& UnknownBusName() const { return fUnknownBusName; }
    void SetUnavailable(const std::vector<std::string>& missingPlugins, const std::string& unknownBusName);

private:
    void AppendHandler(const std::string& effectName, const AEffectPresetPropertyHandler* handler);

    bool fDirty;
    bool fWritable;
    AHardwareFile fPath;
    std::string fEffectBusName;
    std::set<std::string> fEffectNames;
    Handlers fProperties;
    std::multimap<const std::string, const AEffectPresetPropertyHandler*> fEffectProperties;
    std::map<std::string, float> fCachedValues;
    std::vector<std::string> fMissingPlugins;
    std::string fUnknownBusName;
};
