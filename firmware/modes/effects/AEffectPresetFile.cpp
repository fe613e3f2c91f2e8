/*
 * Reads and writes effect preset XML documents and builds the blank preset text for each bus. On
 * loading, each "Effect" in the "EffectList" is checked against the plug-ins the effect manager
 * knows and added to the preset, which makes its property handlers. Each handler's element is then
 * parsed, clamped and set straight on the running port. On saving, the code walks the preset's
 * effect names and writes only the values held in its cache, then hands the printed text to an
 * atomic file write. Property names pass through XmlNameOf in both directions, so reading and
 * writing agree on element names.
 */
#include "firmware/modes/effects/AEffectPresetFile.h"

#include "engine/effects/AEffectProperty.h"
#include "base/xml/LocalFileMng.h"
#include "base/xml/XmlFile.h"
#include "base/xml/XmlUtil.h"
#include "firmware/core/events/EffectBusNames.h"
#include "base/util/Utility.h"
#include "firmware/modes/effects/AEffectManagerAccess.h"
#include "firmware/modes/effects/AEffectPreset.h"
#include "firmware/modes/effects/AEffectPresetPropertyHandler.h"
#include "base/files/AHardwareFile.h"
#include "firmware/storage/AHardwareFileManager.h"
#include "platform/AtomicFile.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <locale>
#include <sstream>
#include <vector>

using D2Urod::LocalFileMng;

namespace
{
    const char* const kRootNodeName = "EffectPreset";
    const char* const kNameNode = "Name";
    const char* const kVersionName = "Version";
    const char* const kNotesNode = "Notes";
    const char* const kNotes = "Created with the Tandor";
    const char* const kWritableNodeName = "writable";
    const char* const kEffectBusNode = "EffectBus";
    const char* const kEffectList = "EffectList";
    const char* const kEffectNode = "Effect";
    const char* const kUnknownBus = "unknown";
    // XmlNameOf swaps these characters for kReplacementChar, so "Delay (ms)" becomes "Delay__ms_"
    // and "Feedback (%)" becomes "Feedback____", the element names the blank delay preset uses.
    // Names such as "a-b" and "a b" map to one element name, and reading takes the first child of
    // that name for both.
    const char* const kBadXmlNameChars = "[]/-%() ";
    const char* const kReplacementChar = "_";

    std::string FloatText(float value)
    {
        // The stream keeps its default precision of six significant digits, so 0.6541712 is
        // written as "0.654171" and a save can round a value slightly.
        std::ostringstream text;
        // The classic locale keeps the decimal point a point whatever the program's global locale
        // is.
        text.imbue(std::locale::classic());
        text << value;
        return text.str();
    }

    // Writes one property of an effect from the preset's cache; a value never cached is left
    // out, so that reading the file leaves that port as it is.
    class AEffectPresetPropertyToXml
    {
    public:
        AEffectPresetPropertyToXml(TiXmlElement& effect, const AEffectPreset& preset)
            : fEffect(effect), fPreset(preset)
        {
        }
        void operator()(const AEffectPresetPropertyHandler* handler) const
        {
            // The cache is keyed by the raw property name, while the element is named by its
            // sanitised form.
            if (!fPreset.HasCachedValue(handler->fName))
                return;
            LocalFileMng::writeXmlString(&fEffect, AEffectPresetFile::XmlNameOf(handler->fName),
                                         FloatText(fPreset.GetCachedValue(handler->fName)));
        }

    private:
        TiXmlElement& fEffect;
        const AEffectPreset& fPreset;
    };

    // Writes one "Effect" with its properties.
    class AEffectToXml
    {
    public:
        AEffectToXml(TiXmlElement& list, const AEffectPreset& preset) : fList(list), fPreset(preset) {}
        void operator()(const std::string& effectName) const
        {
            // The element is built on the stack; TinyXML's InsertEndChild puts a copy of it into
            // the list.
            TiXmlElement effect(kEffectNode);
            LocalFileMng::writeXmlString(&effect, kNameNode, effectName);
            std::for_each(fPreset.EffectPropertiesBegin(effectName), fPreset.EffectPropertiesEnd(effectName),
                          AEffectPresetPropertyToXml(effect, fPreset));
            fList.InsertEndChild(effect);
        }

    private:
        TiXmlElement& fList;
        const AEffectPreset& fPreset;
    };

    // Reads one property of an effect into its port, kept within the port's limits; a missing
    // element, or one whose text is no number, leaves the port as it is.
    class AXmlToEffectPresetProperty
    {
    public:
        explicit AXmlToEffectPresetProperty(const TiXmlElement& effect) : fEffect(effect) {}
        void operator()(const AEffectPresetPropertyHandler* handler) const
        {
            // Handlers without a port, such as value-less soft keys, have nothing to read into.
            EffectsApi::AEffectProperty* property = handler->Property();
            if (property == nullptr)
                return;
            const TiXmlElement* element = fEffect.FirstChildElement(AEffectPresetFile::XmlNameOf(handler->fName));
            float value = 0.0f;
            // A NaN is rejected here because std::clamp would pass it through unchanged.
            if (element == nullptr || !XmlUtil::ParseFloat(element->GetText(), value) || std::isnan(value))
                return;
            const float low = property->GetMinimumLimit();
            const float high = property->GetMaximumLimit();
            // When the limits are reversed, clamping is skipped so that std::clamp's precondition
            // holds, and the value reaches the port as read. With limits 0 to 500, a stored 900 is
            // set as 500.
            if (low <= high)
                value = std::clamp(value, low, high);
            property->SetValue(value);
        }

    private:
        const TiXmlElement& fEffect;
    };

    bool IsExtraEffect(AEffectManagerAccess& manager, const std::string& name)
    {
        // The manager's plug-in list is fetched and searched linearly on every call.
        const std::vector<std::string> plugins = manager.EffectPlugins();
        return std::find(plugins.begin(), plugins.end(), name) != plugins.end();
    }

    // A plug-in the effect manager knows: one of a fixed bus's or an extra effect.
    bool IsInstalled(AEffectManagerAccess& manager, const std::string& name)
    {
        // Without this check, an effect with no name would count as installed whenever a fixed
        // bus's effect name reads empty.
        if (name.empty())
            return false;
        for (const std::string& fixed : {manager.DelayEffectName(), manager.ReverbEffectName(),
                                         manager.CompressorEffectName(), manager.EqEffectName()})
        {
            if (name == fixed)
                return true;
        }
        return IsExtraEffect(manager, name);
    }

    // The bus names a preset file may hold; "unknown" is what a file without one reads as.
    bool IsBusName(const std::string& name)
    {
        // "unknown" is accepted, so a file with no "EffectBus" element is not reported as naming a
        // foreign bus.
        for (const char* bus : {EffectBusNames::kDelay, EffectBusNames::kReverb, EffectBusNames::kFreak,
                                EffectBusNames::kCompEq, kUnknownBus})
        {
            if (name == bus)
                return true;
        }
        return false;
    }

    // The bus as the panel and the LCD name it.
    std::string BusLabel(const std::string& busName)
    {
        return busName == EffectBusNames::kCompEq ? std::string("bang") : busName;
    }

    // The effects the bus runs now, joined by " and "; empty when it runs none.
    std::string RunningEffects(const std::string& busName)
    {
        AEffectManagerAccess& manager = AEffectManagerAccess::Get();
        std::vector<std::string> names;
        // A bus matching none of these leaves names empty, so the result is empty.
        if (busName == EffectBusNames::kDelay)
            names = {manager.DelayEffectName()};
        else if (busName == EffectBusNames::kReverb)
            names = {manager.ReverbEffectName()};
        else if (busName == EffectBusNames::kFreak)
            names = {manager.SelectedFreakEffect()};
        else if (busName == EffectBusNames::kCompEq)
            names = {manager.CompressorEffectName(), manager.EqEffectName()};
        std::string running;
        for (const std::string& name : names)
        {
            // Empty names are skipped so that no dangling " and " appears. For example, a
            // compressor "C" with an empty EQ name gives just "C".
            if (!name.empty())
                running += (running.empty() ? "" : " and ") + name;
        }
        return running;
    }

    // A freak-bus file runs its effect on the freak bus before the effect's handlers are made.
    // Handlers made for an earlier freak effect would point into the list the change deletes:
    // those effects leave the preset first.
    void SelectFreakEffect(AEffectPreset& preset, const std::string& effectName)
    {
        AEffectManagerAccess& manager = AEffectManagerAccess::Get();
        // Nothing changes when the freak bus already runs this effect, or when it is not an extra
        // plug-in (a fixed-bus effect or a missing one).
        if (manager.SelectedFreakEffect() == effectName || !IsExtraEffect(manager, effectName))
            return;
        // Names are collected first and removed afterwards, so RemoveEffect does not disturb the
        // walk over the preset's names.
        std::vector<std::string> onFreak;
        for (auto name = preset.EffectNamesBegin(); name != preset.EffectNamesEnd(); ++name)
        {
            if (manager.RunningEffectSlot(*name) == AEffectManagerAccess::kFreakSlot)
                onFreak.push_back(*name);
        }
        for (const std::string& name : onFreak)
            preset.RemoveEffect(name);
        // The switch comes last, once the preset holds no handlers into the list that the switch
        // deletes.
        manager.SelectFreakEffect(effectName);
    }

    // The blank presets, one line between two line breaks.
    struct BlankEffect
    {
        const char* name;
        // Pairs of an element name (already in XmlNameOf form) and its text.
        std::vector<std::pair<const char*, const char*>> properties;
    };

    // No line break is added, so the whole document lies on one line between the leading and
    // trailing newline.
    std::string Element(int spaces, const std::string& name, const std::string& text)
    {
        return std::string(spaces, ' ') + "<" + name + ">" + text + "</" + name + ">";
    }

    // A null busElement leaves out "EffectBus", so such a file reads back with the bus "unknown".
    // effectIndent only sets the spaces before each opening "Effect" tag.
    std::string BlankDocument(const char* busElement, const std::vector<BlankEffect>& effects, int effectIndent)
    {
        // The text opens with a newline and no XML declaration.
        std::string text = "\n<EffectPreset>";
        text += Element(4, kNotesNode, kNotes);
        text += Element(4, kWritableNodeName, "false");
        text += Element(4, kVersionName, "1");
        text += Element(4, kNameNode, "--New-Effect-Preset--");
        if (busElement != nullptr)
            text += Element(4, kEffectBusNode, busElement);
        text += "    <EffectList>";
        for (const BlankEffect& effect : effects)
        {
            text += std::string(effectIndent, ' ') + "<Effect>";
            text += Element(12, kNameNode, effect.name);
            for (const auto& [property, value] : effect.properties)
                text += Element(12, property, value);
            text += "        </Effect>";
        }
        text += "    </EffectList></EffectPreset>\n";
        return text;
    }
}

std::string AEffectPresetFile::RootNodeName()
{
    return kRootNodeName;
}

std::string AEffectPresetFile::XmlNameOf(const std::string& propertyName)
{
    return Utility::ReplaceChars(propertyName, kBadXmlNameChars, kReplacementChar);
}

bool AEffectPresetFile::LoadFromFile(AEffectPreset* preset, const AHardwareFile& file, std::string* error)
{
    if (preset == nullptr)
        return false;
    TiXmlDocument document;
    std::string why;
    if (!XmlFile::Load(file.GetAbsolutePathWithoutCreating(), document, why))
    {
        if (error != nullptr)
            *error = why;
        return false;
    }
    // A missing root or a differently named root still succeeds: the preset keeps its contents and
    // only gains the path.
    if (const TiXmlElement* root = document.RootElement())
    {
        if (root->ValueStr() == kRootNodeName)
            LoadFromXml(preset, *root);
    }
    // The path is set after reading, so a later SaveToFile writes back to this same file.
    preset->SetPath(file);
    return true;
}

std::string AEffectPresetFile::UnreadableMessage(const AHardwareFile& file)
{
    return "The effect preset " + file.GetFileBaseName() + " could not be loaded.";
}

std::string AEffectPresetFile::UnavailableMessage(const AEffectPreset& preset, const std::string& busName)
{
    // A foreign bus name takes priority over missing plug-ins.
    if (!preset.UnknownBusName().empty())
        return "The preset " + preset.Name() + " names a bus " + preset.UnknownBusName() +
               " the program does not have.";
    if (preset.MissingPlugins().empty())
        return std::string();
    const std::string running = RunningEffects(busName);
    // Only the first missing plug-in is named. For example: "The plug-in X is not installed: the
    // bang bus keeps C and E."
    return "The plug-in " + preset.MissingPlugins().front() + " is not installed: the " + BusLabel(busName) +
           " bus " + (running.empty() ? std::string("stays empty.") : "keeps " + running + ".");
}

bool AEffectPresetFile::LoadFromXml(AEffectPreset* preset, const TiXmlElement& element)
{
    // A null preset still answers true, so the function never returns false.
    if (preset == nullptr)
        return true;
    // -1 marks a missing "Version"; both a missing version and a newer one are only logged, and
    // reading goes on.
    const int version = LocalFileMng::readXmlInt(&element, kVersionName, -1);
    if (version == -1)
        std::cout << "no effectPreset version specified" << std::endl;
    else if (version > kCurrentVersion)
        std::cout << "The current version for preset files is " << kCurrentVersion
                  << ", but the loaded preset file has version number " << version << std::endl;
    // A file without the "writable" element reads as writable.
    preset->SetWritable(LocalFileMng::readXmlBool(&element, kWritableNodeName, true));
    const std::string busName = LocalFileMng::readXmlString(&element, kEffectBusNode, kUnknownBus);
    preset->SetEffectBusName(busName);
    // What cannot run is told, and the rest of the preset is read all the same.
    std::vector<std::string> missing;
    // This runs before the list check, so a file without an "EffectList" still clears the missing
    // list left by an earlier load and still records a foreign bus.
    preset->SetUnavailable(missing, IsBusName(busName) ? std::string() : busName);

    const TiXmlElement* list = element.FirstChildElement(kEffectList);
    if (list == nullptr)
        return true;
    AEffectManagerAccess& manager = AEffectManagerAccess::Get();
    // The loop starts at the first "Effect" but then steps through every following sibling
    // element, whatever its name.
    for (const TiXmlElement* effect = list->FirstChildElement(kEffectNode); effect != nullptr;
         effect = effect->NextSiblingElement())
    {
        // A missing "Name" reads as "err", which IsInstalled looks up like any other name.
        const std::string effectName = LocalFileMng::readXmlString(effect, kNameNode, "err");
        // A missing plug-in is still added to the preset, so its name survives a later save.
        if (!IsInstalled(manager, effectName))
            missing.push_back(effectName);
        // The freak switch must come before AddEffect, so the new handlers point into the list of
        // the effect the bus now runs.
        if (busName == EffectBusNames::kFreak)
            SelectFreakEffect(*preset, effectName);
        preset->AddEffect(effectName);
        std::for_each(preset->EffectPropertiesBegin(effectName), preset->EffectPropertiesEnd(effectName),
                      AXmlToEffectPresetProperty(*effect));
    }
    // The bus name recorded by the first call is passed back in, so only the missing list changes.
    preset->SetUnavailable(missing, preset->UnknownBusName());
    return true;
}

void AEffectPresetFile::WriteState(AEffectPreset* preset, TiXmlElement& element)
{
    if (preset == nullptr)
        return;
    LocalFileMng::writeXmlString(&element, kNameNode, preset->Name());
    // The current version is always written, whatever version was read.
    LocalFileMng::writeXmlString(&element, kVersionName, std::to_string(kCurrentVersion));
    LocalFileMng::writeXmlString(&element, kNotesNode, kNotes);
    LocalFileMng::writeXmlBool(&element, kWritableNodeName, preset->Writable());
    LocalFileMng::writeXmlString(&element, kEffectBusNode, preset->EffectBusName());
    TiXmlElement list(kEffectList);
    // Effects are written in the order the preset lists their names.
    std::for_each(preset->EffectNamesBegin(), preset->EffectNamesEnd(), AEffectToXml(list, *preset));
    element.InsertEndChild(list);
}

bool AEffectPresetFile::SaveToFile(AEffectPreset* preset)
{
    if (preset == nullptr || !preset->Writable())
        return false;
    const AHardwareFile& file = preset->Path();
    // Presets on the factory store are never overwritten, even when marked writable.
    if (AHardwareFileManager::IsFactoryFilesystem(file.GetFilesystem()))
        return false;
    try
    {
        TiXmlDocument document;
        TiXmlElement root(kRootNodeName);
        WriteState(preset, root);
        document.InsertEndChild(root);
        TiXmlPrinter printer;
        printer.SetIndent("    ");
        document.Accept(&printer);
        std::string error;
        // The write's error text stays local; only success or failure is returned.
        return Platform::WriteFileAtomically(file.GetAbsolutePath(), printer.CStr(), printer.Size(), error);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool AEffectPresetFile::RemoveEffectPresetFile(const AEffectPreset* preset)
{
    if (preset == nullptr)
        return false;
    // True is returned whenever a preset is given; a failed delete does not reach the return
    // value.
    preset->Path().DeleteOnDisk();
    return true;
}

std::string AEffectPresetFile::BlankPreset(const std::string& busName)
{
    if (busName == EffectBusNames::kCompEq)
        return BlankDocument("compEq",
                             {{"Foo Lookahead Limiter", {{"Input_Gain", "8"}}},
                              {"4-band parametric filter",
                               {{"Freq_1", "100"},
                                {"Bandw_1", "0.5"},
                                {"Gain_1", "0"},
                                {"Freq_2", "500"},
                                {"Bandw_2", "1"},
                                {"Gain_2", "-15"},
                                {"Freq_3", "4000"},
                                {"Bandw_3", "1"},
                                {"Gain_3", "15"},
                                {"Freq_4", "2000"},
                                {"Bandw_4", "1"},
                                {"Gain_4", "0"}}}},
                             8);
    if (busName == EffectBusNames::kDelay)
        return BlankDocument("delay", {{"TAP Stereo Echo", {{"Delay__ms_", "500"}, {"Feedback____", "50"}}}}, 9);
    if (busName == EffectBusNames::kFreak)
        return BlankDocument("freak", {{"TAP Vibrato", {{"Freq", "10"}, {"Depth", "10"}}}}, 8);
    // The reverb blank has no "EffectBus" element, so it reads back with the bus "unknown".
    if (busName == EffectBusNames::kReverb)
        return BlankDocument(nullptr,
                             {{"Freeverb (Version 3)", {{"Size", "0.654171"}, {"Damping", "0.5"}, {"Width", "0.5"}}}},
                             8);
    return std::string();
}

void AEffectPresetFile::CreateNewPresetFile(const AHardwareFile& file, const std::string& busName)
{
    // On the factory store the call returns silently, without writing anything.
    if (AHardwareFileManager::IsFactoryFilesystem(file.GetFilesystem()))
        return;
    try
    {
        const std::string blank = BlankPreset(busName);
        std::string error;
        // The write's result is dropped and exceptions are swallowed, so the caller learns nothing
        // of a failure.
        Platform::WriteFileAtomically(file.GetAbsolutePath(), blank.data(), blank.size(), error);
    }
    catch (const std::exception&)
    {
    }
}
