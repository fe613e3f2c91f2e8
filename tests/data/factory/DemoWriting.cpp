/*
 * Makes the factory store's demo files by running the program's own pattern and preset writers
 * over the demo content. WritePattern builds a demo onto the new-pattern template and saves it to
 * a store file. PresetText reads a preset into a live AEffectPreset and prints it with the preset
 * writer, and WritePreset puts that text on disk. WriteAll first sets up the process-wide state
 * these need: a scratch user store, the staged plug-in folders, plug-in mode off and installed
 * system settings. It then writes every pattern, and the presets only if all patterns succeeded.
 */
#include "DemoWriting.h"

#include "EffectsTestSupport.h"
#include "TempHome.h"

#include "base/files/AHardwareFile.h"
#include "engine/core/facade/Core.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/modes/effects/AEffectPreset.h"
#include "firmware/modes/effects/AEffectPresetFile.h"
#include "firmware/modes/model/pattern/file/APatternFile.h"
#include "firmware/modes/model/pattern/APattern.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/storage/AHardwareFileManager.h"
#include "platform/AtomicFile.h"

#include <tinyxml.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace DemoWriting
{
// The pattern writer only writes to a store file, so the result lands on whichever store `file`
// names; WriteAll copies the bytes onward afterwards.
bool WritePattern(const DemoPatterns::Demo& demo, const AFilesystem& factory, const AHardwareFile& file,
                  std::string& error)
{
    APattern pattern;
    if (!DemoPatterns::Build(demo, factory, pattern))
    {
        error = "the new-pattern template cannot be read";
        return false;
    }
    if (!APatternFile::SaveToFile(&pattern, file))
    {
        error = "the pattern " + demo.path + " could not be written";
        return false;
    }
    return true;
}

// Needs a running effects engine, because Read loads the preset into live effects and checks their
// ports; a failure message is prefixed with the preset's path, e.g. "effects/reverb/Small
// Room.tnep: ...".
bool PresetText(const DemoPresets::Preset& source, const AFilesystem& factory, std::string& text, std::string& error)
{
    AEffectPreset preset;
    if (!DemoPresets::Read(source, preset, error))
    {
        error = source.Path() + ": " + error;
        return false;
    }
    // WriteState writes from the preset's own state, not from the source text, so bus, path and
    // writable flag are set on it after reading.
    preset.SetEffectBusName(source.bus);
    preset.SetPath(AHardwareFile(source.Path(), factory));
    preset.SetWritable(false);
    // CacheProperties comes before WriteState, the same order the test uses when it writes a
    // loaded preset back.
    preset.CacheProperties();
    TiXmlDocument document;
    // The root is built on its own and InsertEndChild adds a copy of it to the document.
    TiXmlElement root(AEffectPresetFile::RootNodeName().c_str());
    AEffectPresetFile::WriteState(&preset, root);
    document.InsertEndChild(root);
    TiXmlPrinter printer;
    // Four-space indentation is the layout the shipped files are compared against byte for byte.
    printer.SetIndent("    ");
    document.Accept(&printer);
    text.assign(printer.CStr(), printer.Size());
    return true;
}

bool WritePreset(const DemoPresets::Preset& preset, const AFilesystem& factory, const std::string& path,
                 std::string& error)
{
    std::string text;
    if (!PresetText(preset, factory, text, error))
        return false;
    // In a fresh factory folder the bus folder, e.g. effects/freak, may not exist yet.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return Platform::WriteFileAtomically(path, text.data(), text.size(), error);
}

bool WriteAll(const std::string& factoryFolder, std::string& error)
{
    // The scratch folder holds the user store where each pattern is first saved before being
    // copied.
    TestSupport::TempFolder scratch;
    EffectsTest::PluginFolders folders(EffectsTest::StageProgramFolder());
    Core::DisablePluginMode();
    ASystemSettings settings;
    ASystemSettings::Install(&settings);
    // written carries failure out of the inner block, whose manager and engine are gone before the
    // settings are uninstalled.
    bool written = true;
    {
        AHardwareFileManager manager;
        manager.SetUserDataPath(scratch / "user");
        const AFilesystem factory = manager.GetApplicationDataFilesystem();
        for (const DemoPatterns::Demo& demo : DemoPatterns::All())
        {
            // Each pattern is saved under its own relative path on the scratch user store and then
            // copied below the factory folder.
            const AHardwareFile file(demo.path, manager.GetUserFilesystem());
            if (!WritePattern(demo, factory, file, error))
            {
                // The first failing pattern stops the loop and skips every preset, leaving that
                // failure's message in error.
                written = false;
                break;
            }
            // The saved bytes are read back unchanged (binary mode) so the factory copy matches
            // the writer's output exactly.
            std::ifstream in(file.GetAbsolutePath(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            const std::string target = factoryFolder + "/" + demo.path;
            std::filesystem::create_directories(std::filesystem::path(target).parent_path());
            if (!Platform::WriteFileAtomically(target, bytes.str().data(), bytes.str().size(), error))
            {
                written = false;
                break;
            }
        }
        if (written)
        {
            // The engine must run while the presets are read, because PresetText loads them into
            // live effects.
            EffectsTest::EffectsEngine engine;
            // Every preset is tried, so one run names every port left without a value.
            std::string errors;
            for (const DemoPresets::Preset& preset : DemoPresets::All())
            {
                std::string presetError;
                // Each preset gets its own error string; the failures are joined one per line.
                if (!WritePreset(preset, factory, factoryFolder + "/" + preset.Path(), presetError))
                    errors += presetError + "\n";
            }
            if (!errors.empty())
            {
                error = errors;
                written = false;
            }
        }
    }
    ASystemSettings::Install(nullptr);
    return written;
}
}
