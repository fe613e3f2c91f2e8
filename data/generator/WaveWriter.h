#pragma once

#include "data/generator/Sound.h"

#include <string>

// Writes a sound as a 24-bit PCM WAV file at the factory rate. The samples are rounded to
// 24 bits here, so the file's bytes depend on nothing but the sound.
namespace WaveWriter
{
    // Creates the missing folders of `path`; false with `error` set when the file could not be written.
    bool Write(const std::string& path, const Sound& sound, std::string& error);
}
