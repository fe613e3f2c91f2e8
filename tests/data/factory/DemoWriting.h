#pragma once

#include "DemoPatterns.h"
#include "DemoPresets.h"

#include <string>

class AFilesystem;
class AHardwareFile;

// Turns the demo content into files with the program's own writers.
namespace DemoWriting
{
    // Builds the demo and saves it with the pattern writer to `file` (on a writable store).
    bool WritePattern(const DemoPatterns::Demo& demo, const AFilesystem& factory, const AHardwareFile& file,
                      std::string& error);
    // Reads the preset into the running effects and writes it, read-only, with the preset
    // writer to the absolute path. The plug-ins must have been found and an engine must run.
    bool WritePreset(const DemoPresets::Preset& preset, const AFilesystem& factory, const std::string& path,
                     std::string& error);
    // The preset's file content as the writer gives it.
    bool PresetText(const DemoPresets::Preset& preset, const AFilesystem& factory, std::string& text,
                    std::string& error);
    // Writes every demo pattern and preset below the factory folder, using the staged
    // factory store and plug-ins.
    bool WriteAll(const std::string& factoryFolder, std::string& error);
}
