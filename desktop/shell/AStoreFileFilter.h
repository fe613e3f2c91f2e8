#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

// The Library's filter for one store: admits what the wildcards admit (everything without
// them) and only entries whose real path stays inside the store, so a symbolic link to "/" or
// to a file elsewhere is neither listed nor browsable. Called on the listing thread.
class AStoreFileFilter : public juce::FileFilter
{
public:
    // `wildcards` as juce::WildcardFileFilter takes them ("*.wav;*.tndk"); empty admits all.
    AStoreFileFilter(const juce::String& wildcards, const juce::File& store);

    bool isFileSuitable(const juce::File& file) const override;
    bool isDirectorySuitable(const juce::File& file) const override;

private:
    bool StaysInside(const juce::File& file) const;

    std::unique_ptr<juce::WildcardFileFilter> fWildcards;
    std::string fStore;
};
