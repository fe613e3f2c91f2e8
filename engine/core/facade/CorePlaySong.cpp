// Core::PlaySong: the placeholder song for a song file handed over as a juce::File, apart from
// the engine's life and lock so that what links those needs no JUCE.

#include "engine/core/facade/Core.h"

#include "engine/core/engine/Vozozuzu.h"
#include "engine/core/facade/CoreTransport.h"
#include "engine/model/Song.h"

#include <juce_core/juce_core.h>

#include <iostream>
#include <memory>

namespace Core
{
bool PlaySong(const juce::File* file)
{
    const std::unique_ptr<const juce::File> owned(file);
    if (file == nullptr || file->getFileExtension() != ".d2song")
        return false;
    D2Urod::Vozozuzu* engine = GetEngine();
    D2Urod::Song* current = engine->getSong();
    const std::string name = file->getFileName().toStdString();
    D2Urod::Song* song = current;
    if (current == nullptr || current->get_filename() != name)
        song = new D2Urod::Song("", "", 120.0f, 0.0f);
    std::cout << current << " song | newSong " << song << "\n";
    // The engine owns its song: it takes the new one over (or applies the one it holds
    // again) and hands the old one back, which goes here.
    engine->setSong(std::unique_ptr<D2Urod::Song>(song));
    Start(false);
    return true;
}
}
