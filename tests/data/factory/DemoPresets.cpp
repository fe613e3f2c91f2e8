/*
 * Holds the factory effect presets as data and checks each against the effects the program
 * actually loads. All() builds the table once and hands out the same vector on every later call.
 * SourceText() prints one preset as the XML the preset reader takes. Read() parses that text into
 * a live AEffectPreset and compares, effect by effect, the ports the loaded effects expose with
 * the values the table gives, including each value's range. Because Read looks the ports up on the
 * loaded target, its checks see what the loader made of the text rather than what the table says.
 */
#include "DemoPresets.h"

#include "engine/effects/AEffectProperty.h"
#include "firmware/modes/effects/AEffectPreset.h"
#include "firmware/modes/effects/AEffectPresetFile.h"
#include "firmware/modes/effects/AEffectPresetPropertyHandler.h"
#include "firmware/modes/model/pattern/file/APatternFile.h"

#include <tinyxml.h>

#include <set>
#include <sstream>

namespace DemoPresets
{
namespace
{
    // Each name is written into the preset's <Name> element and used again by Read to look up that
    // effect's ports, so it must match the listed name exactly.
    const char* const kReverb = "Freeverb (Version 3)";
    const char* const kEcho = "TAP Stereo Echo";
    const char* const kLimiter = "Foo Lookahead Limiter";
    const char* const kEq = "4-band parametric filter";

    // Takes the four bands in order, each as frequency, bandwidth and gain; e.g. the first band of
    // Eq(80, 1, 2, ...) sets "Freq 1" to 80, "Bandw 1" to 1 and "Gain 1" to 2.
    Effect Eq(float f1, float b1, float g1, float f2, float b2, float g2, float f3, float b3, float g3, float f4,
              float b4, float g4)
    {
        return {kEq,
                {{"Freq 1", f1}, {"Bandw 1", b1}, {"Gain 1", g1}, {"Freq 2", f2}, {"Bandw 2", b2}, {"Gain 2", g2},
                 {"Freq 3", f3}, {"Bandw 3", b3}, {"Gain 3", g3}, {"Freq 4", f4}, {"Bandw 4", b4}, {"Gain 4", g4}}};
    }
}

// The function-local static is built on the first call only; callers keep references into it, so
// entries are never added or removed afterwards.
const std::vector<Preset>& All()
{
    // Each entry is bus, file name, then its effects in the order they are written into
    // EffectList; e.g. every compEq preset lists the limiter before the equaliser.
    static const std::vector<Preset> kAll = {
        // Reverb: a room for the acoustic kit, a hall for claps and percussion, a dark plate
        // for lo-fi snares.
        {"reverb", "Small Room", {{kReverb, {{"Size", 0.3f}, {"Damping", 0.6f}, {"Width", 0.6f}}}}},
        {"reverb", "Wide Hall", {{kReverb, {{"Size", 0.85f}, {"Damping", 0.3f}, {"Width", 1.0f}}}}},
        {"reverb", "Dark Plate", {{kReverb, {{"Size", 0.6f}, {"Damping", 0.85f}, {"Width", 0.8f}}}}},

        // Delay: two that follow the tempo, one short slap.
        {"delay", "Eighth Echo", {{kEcho, {{"Delay [ms]", 250.0f}, {"Sync", 2.0f}, {"Feedback [%]", 35.0f}}}}},
        {"delay", "Quarter Dub", {{kEcho, {{"Delay [ms]", 500.0f}, {"Sync", 1.0f}, {"Feedback [%]", 55.0f}}}}},
        {"delay", "Sixteenth Spray", {{kEcho, {{"Delay [ms]", 125.0f}, {"Sync", 4.0f}, {"Feedback [%]", 45.0f}}}}},
        {"delay", "Slapback", {{kEcho, {{"Delay [ms]", 90.0f}, {"Sync", 0.0f}, {"Feedback [%]", 8.0f}}}}},

        // Compressor and equaliser.
        {"compEq", "Glue",
         {{kLimiter, {{"Input Gain", 4.0f}}}, Eq(80, 1, 2, 400, 1, -2, 3000, 1, 1, 10000, 1, 2)}},
        {"compEq", "Punch",
         {{kLimiter, {{"Input Gain", 10.0f}}}, Eq(60, 0.8f, 5, 350, 1.2f, -4, 2500, 1, 3, 8000, 1, 2)}},
        {"compEq", "Radio",
         {{kLimiter, {{"Input Gain", 6.0f}}}, Eq(100, 2, -15, 1200, 1, 6, 4000, 1, 3, 8000, 2, -15)}},

        // Freak: one for each effect the bus can run.
        {"freak", "Backwards Glass", {{"TAP Reflector", {{"Length", 250.0f}, {"Sync", 2.0f}}}}},
        {"freak", "Aqua Wobble", {{"TAP Vibrato", {{"Freq", 10.0f}, {"Sync", 0.0f}, {"Depth", 18.0f}}}}},
        {"freak", "Fifth Up", {{"TAP Pitch Shifter", {{"Semi Shift", 7.0f}}}}},
        {"freak", "Muffled", {{"Simple Low Pass Filter", {{"Cutoff", 800.0f}}}}},
        {"freak", "Thin Air", {{"Simple High Pass Filter", {{"Cutoff", 1500.0f}}}}},
        {"freak", "Crumble", {{"Disintegrator", {{"Probability", 0.3f}, {"Multiplier", 0.8f}}}}},
        {"freak", "Wide Chorus", {{"Chorus", {{"delay", 8.0f}, {"Frequency", 0.5f}, {"Sync", 0.0f}, {"Amplitude", 2.0f}}}}},
        {"freak", "Slow Phase",
         {{"Phaser",
           {{"Frequency", 1.5f}, {"LFO Freq", 0.2f}, {"Sync", 0.0f}, {"Modulation gain", 0.8f}, {"Feedback gain", 0.5f}}}}},
        {"freak", "Jet Flange",
         {{"TAP Chorus/Flanger", {{"Frequency", 0.3f}, {"Sync", 0.0f}, {"Depth", 70.0f}, {"Delay", 3.0f}}}}},
        {"freak", "Soft Focus", {{"Low Pass Filter (One Pole)", {{"Cutoff", 2500.0f}}}}},
        {"freak", "Cut The Mud", {{"High Pass Filter (One Pole)", {{"Cutoff", 250.0f}}}}},
        {"freak", "Squelch", {{"MVC Moog Low Pass", {{"Input gain (dB)", 0.0f}, {"Frequency", -1.5f}, {"Resonance", 0.75f}, {"Output gain (dB)", 3.0f}}}}},
        {"freak", "Hollow", {{"MVC Moog High Pass", {{"Input gain (dB)", 0.0f}, {"Frequency", 1.0f}, {"Output gain (dB)", 2.0f}}}}},
        {"freak", "Old Record", {{"VyNil (Vinyl Effect)",
           {{"Year", 1962.0f}, {"RPM", 33.0f}, {"Surface warping", 0.3f}, {"Crackle", 0.4f}, {"Wear", 0.35f}}}}},
        {"freak", "Hot Drive", {{"Fast overdrive", {{"Drive level", 2.2f}}}}},
        {"freak", "Warm Valve", {{"Valve saturation", {{"Level", 0.4f}, {"Character", 0.5f}}}}},
        {"freak", "Fold Crunch", {{"Foldover distortion", {{"Drive", 0.6f}, {"Skew", 0.2f}}}}},
        {"freak", "Rectified", {{"Valve rectifier", {{"Sag level", 0.5f}, {"Distortion", 0.6f}}}}},
    };
    return kAll;
}

// Prints the preset as one unindented line: Version 1, writable false, the bus, then one Effect
// per entry with its Name and one element per value; Small Room starts
// "<EffectPreset><Version>1</Version><writable>false</writable><EffectBus>reverb</EffectBus><EffectList><Effect><Name>Freeverb
// (Version 3)</Name>".
std::string SourceText(const Preset& preset)
{
    std::ostringstream text;
    text << "<EffectPreset><Version>1</Version><writable>false</writable><EffectBus>" << preset.bus
         << "</EffectBus><EffectList>";
    for (const Effect& effect : preset.effects)
    {
        text << "<Effect><Name>" << effect.name << "</Name>";
        for (const Value& value : effect.values)
        {
            // Port names such as "Delay [ms]" hold spaces and brackets that an XML element name
            // cannot, so the preset file's own naming rule maps them; the test later finds the
            // value again through the same rule.
            const std::string element = AEffectPresetFile::XmlNameOf(value.port);
            // Values go through the pattern file's float formatter instead of the stream's default
            // formatting.
            text << "<" << element << ">" << APatternFile::FloatText(value.value) << "</" << element << ">";
        }
        text << "</Effect>";
    }
    text << "</EffectList></EffectPreset>";
    return text.str();
}

bool Read(const Preset& preset, AEffectPreset& target, std::string& error)
{
    // TinyXML reports a failed parse here only through a missing root element, which is the one
    // failure checked.
    TiXmlDocument document;
    const std::string source = SourceText(preset);
    document.Parse(source.c_str());
    if (document.RootElement() == nullptr)
    {
        error = "the source text does not parse";
        return false;
    }
    // Everything after this reads back from the target, so a port the loader dropped or an effect
    // it could not run shows up as a problem below.
    AEffectPresetFile::LoadFromXml(&target, *document.RootElement());
    // Problems from every effect are gathered, each ending in "; ", so one call reports all of
    // them; an empty string is success.
    std::ostringstream problems;
    for (const Effect& effect : preset.effects)
    {
        // Sets make a repeated port count once and list the reported names in sorted order.
        std::set<std::string> given;
        for (const Value& value : effect.values)
            given.insert(value.port);
        std::set<std::string> exposed;
        for (auto handler = target.EffectPropertiesBegin(effect.name); handler != target.EffectPropertiesEnd(effect.name);
             ++handler)
        {
            exposed.insert((*handler)->fName);
            // A handler may have no property; that port still counts as exposed, but its range
            // check is skipped.
            const EffectsApi::AEffectProperty* property = (*handler)->Property();
            for (const Value& value : effect.values)
            {
                // Each handler is matched by name against every given value, and only a value
                // below the minimum or above the maximum is reported; if a port's range were 0 to
                // 1, a value of 1.2 would add "... \"Size\" 1.2 lies outside 0 to 1; ".
                if (property != nullptr && (*handler)->fName == std::string(value.port) &&
                    (value.value < property->GetMinimumLimit() || value.value > property->GetMaximumLimit()))
                    problems << effect.name << " \"" << value.port << "\" " << value.value << " lies outside "
                             << property->GetMinimumLimit() << " to " << property->GetMaximumLimit() << "; ";
            }
        }
        // An effect with no handlers under its name gets this message once, and every port given
        // for it then fails the last check as well.
        if (exposed.empty())
            problems << effect.name << " exposes no port here; ";
        // Ports the loaded effect has but the table gives no value for.
        for (const std::string& port : exposed)
            if (given.count(port) == 0)
                problems << effect.name << " has no value for \"" << port << "\"; ";
        // Values the table gives for ports the effect does not expose, such as a misspelt port
        // name.
        for (const std::string& port : given)
            if (exposed.count(port) == 0)
                problems << effect.name << " exposes no \"" << port << "\"; ";
    }
    // error is set even on success, to the empty string, so callers can test it or the result.
    error = problems.str();
    return error.empty();
}
}
