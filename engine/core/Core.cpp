/*
 * Firmware entry points that fetch the engine singletons on each call. PlaySong reuses or builds a
 * song, hands it to the engine and starts playback through the transport calls.
 */
#include "engine/core/Core.h"

#include "engine/core/AudioEngine.h"
#include "engine/core/EventQueue.h"
#include "engine/sampler/Sampler.h"
#include "engine/core/Vozozuzu.h"
#include "engine/model/Song.h"
#include "firmware/core/AEngineException.h"

#include <juce_core/juce_core.h>

#include <iostream>
#include <memory>

namespace Core
{
void CleanUp()
{
    try
    {
        D2Urod::Vozozuzu::delete_instance();
    }
    catch (...)
    {
    }
}

bool PlaySong(const juce::File* file)
{
    // Owned at once, so the file object is freed on every return, the false ones included.
    const std::unique_ptr<const juce::File> owned(file);
    if (file == nullptr || file->getFileExtension() != ".d2song")
        return false;
    D2Urod::Vozozuzu* engine = GetEngine();
    D2Urod::Song* current = engine->getSong();
    const std::string name = file->getFileName().toStdString();
    D2Urod::Song* song = current;
    // The current song is applied again when its filename matches the file's name; otherwise a new
    // Song is built.
    if (current == nullptr || current->get_filename() != name)
        song = new D2Urod::Song("", "", 120.0f, 0.0f);
    std::cout << current << " song | newSong " << song << "\n";
    // The engine owns its song: it takes the new one over (or applies the one it holds
    // again) and hands the old one back, which goes here.
    engine->setSong(std::unique_ptr<D2Urod::Song>(song));
    Start(false);
    return true;
}

D2Urod::EventQueue* GetEventQueue()
{
    return D2Urod::EventQueue::get_instance();
}

void SetMasterVolume(float volume)
{
    // instance_if_any builds no engine, so this stays a no-op before the engine exists.
    if (D2Urod::Vozozuzu* engine = D2Urod::Vozozuzu::instance_if_any())
        engine->SetMasterVolume(volume);
}

void EnableExternalInput(bool enabled)
{
    if (D2Urod::Vozozuzu::instance_if_any() == nullptr)
        return;
    // get_sampler builds the sampler on first use.
    if (D2Urod::Sampler* sampler = D2Urod::AudioEngine::get_instance()->get_sampler())
        sampler->EnableExternalInput(enabled);
}
}
