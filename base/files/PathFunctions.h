#pragma once

#include <string>
#include <vector>

namespace juce
{
    class RangedDirectoryIterator;
}

// Small helpers on "/"-separated relative paths.

// Removes one leading and one trailing "/" (at most one at each end).
void RemoveBoundingSeparators(std::string& path);

// Reduces a relative path to its first component: "samples/DRUMS/kick.wav" gives "samples",
// "/songs/" gives "songs", a text without "/" stays whole.
void BaseFolderName(std::string& path);

// The last component of a path without its extension; "error" when there is none.
std::string Basename(const std::string& path);

// The full path names of every entry the iterator yields, in its order.
std::vector<std::string> ListDirectory(juce::RangedDirectoryIterator& iterator);
