/*
 * Implements the store filter: a file must pass the optional wildcards first and then the link
 * test. The link test resolves only symbolic links, against the store's full path taken once at
 * construction.
 */
#include "desktop/shell/AStoreFileFilter.h"

#include "platform/RegularFile.h"

AStoreFileFilter::AStoreFileFilter(const juce::String& wildcards, const juce::File& store)
    : juce::FileFilter(wildcards), fStore(store.getFullPathName().toStdString())
{
    // Blank or whitespace-only wildcards leave fWildcards null, which isFileSuitable treats as
    // admitting every file.
    if (wildcards.trim().isNotEmpty())
        fWildcards = std::make_unique<juce::WildcardFileFilter>(wildcards, "*", juce::String());
}

bool AStoreFileFilter::StaysInside(const juce::File& file) const
{
    // Only a link can lead out; plain entries below the store are inside it.
    return !file.isSymbolicLink() || Platform::ResolvesInside(file.getFullPathName().toStdString(), fStore);
}

bool AStoreFileFilter::isFileSuitable(const juce::File& file) const
{
    return (fWildcards == nullptr || fWildcards->isFileSuitable(file)) && StaysInside(file);
}

// Folders skip the wildcards, so "*.wav" still lets the user open subfolders; only the link test
// applies.
bool AStoreFileFilter::isDirectorySuitable(const juce::File& file) const
{
    return StaysInside(file);
}
