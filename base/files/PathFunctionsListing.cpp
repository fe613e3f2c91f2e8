// ListDirectory, apart from the other path helpers: the one that needs JUCE, so that a
// program using only those links without it.
#include "base/files/PathFunctions.h"

#include <juce_core/juce_core.h>

std::vector<std::string> ListDirectory(juce::RangedDirectoryIterator& iterator)
{
    std::vector<std::string> names;
    for (const juce::DirectoryEntry& entry : iterator)
        names.push_back(entry.getFile().getFullPathName().toStdString());
    return names;
}
