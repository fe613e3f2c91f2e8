#pragma once

#include <string>

class AEffectPreset;
class AHardwareFile;
class TiXmlElement;

// The effect preset file (".tnep", root "EffectPreset", version 1): reading one into a preset
// (which sets the running effects at once), writing a preset from its value cache, the same
// content inside another document, deleting a preset's file and writing the blank preset of a
// bus. Floats are read and written in the C locale.
//
// Threads: the firmware event thread.
class AEffectPresetFile
{
public:
    static constexpr int kCurrentVersion = 1;

    static std::string RootNodeName();
    // False when there is no preset or the file cannot be read or parsed (with the reason in
    // `error` when one is given); otherwise reads an "EffectPreset" root (if any), gives the
    // preset the file as its path and answers true.
    static bool LoadFromFile(AEffectPreset* preset, const AHardwareFile& file, std::string* error = nullptr);
    // What the LCD says of a preset file that cannot be loaded.
    static std::string UnreadableMessage(const AHardwareFile& file);
    // What the LCD says of a preset, read for the bus `busName`, that names a bus this program
    // does not have or a plug-in that is not installed (the first such plug-in, and what the
    // bus runs now); empty when it names neither.
    static std::string UnavailableMessage(const AEffectPreset& preset, const std::string& busName);
    // Reads the children of a preset file's root into the preset, and what of it this program
    // cannot run (AEffectPreset::MissingPlugins); always true.
    static bool LoadFromXml(AEffectPreset* preset, const TiXmlElement& element);
    // Writes a writable preset to its file (beside it first, then renamed over it); false when
    // it is not writable, lies on the factory store or cannot be written.
    static bool SaveToFile(AEffectPreset* preset);
    // Appends the root's children to the element.
    static void WriteState(AEffectPreset* preset, TiXmlElement& element);
    // Deletes the preset's file; the file's own exception when that fails.
    static bool RemoveEffectPresetFile(const AEffectPreset* preset);
    // Writes the blank preset of "compEq", "delay", "freak" or "reverb" to the file (any other
    // bus leaves it empty). Never on the factory store.
    static void CreateNewPresetFile(const AHardwareFile& file, const std::string& busName);
    // The blank preset's bytes; empty for any other bus.
    static std::string BlankPreset(const std::string& busName);
    // The element name a property is stored under: "[]/-%() " each become "_".
    static std::string XmlNameOf(const std::string& propertyName);
};
