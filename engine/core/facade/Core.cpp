#include "engine/core/facade/Core.h"

#include "engine/core/engine/AudioEngine.h"
#include "engine/core/facade/CoreAccess.h"
#include "engine/core/engine/EventQueue.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/model/Song.h"
#include "base/errors/AEngineException.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <iostream>
#include <memory>

namespace Core
{
namespace
{
    // Set by CleanUp, cleared by StartEngine and Reopen.
    std::atomic<bool> gCleanedUp{false};
}

D2Urod::Vozozuzu* GetEngine()
{
    D2Urod::Vozozuzu* engine = gCleanedUp ? nullptr : D2Urod::Vozozuzu::get_instance();
    if (engine == nullptr)
        throw AEngineException("Failed to get engine instance.");
    return engine;
}

D2Urod::Vozozuzu* StartEngine()
{
    gCleanedUp = false;
    return GetEngine();
}

void Reopen()
{
    gCleanedUp = false;
}

D2Urod::Vozozuzu* EngineUnlessCleanedUp()
{
    return gCleanedUp ? nullptr : GetEngine();
}

void CleanUp()
{
    gCleanedUp = true;
    try
    {
        if (D2Urod::Vozozuzu* engine = D2Urod::Vozozuzu::instance_if_any())
            engine->stopExportSong(false);
        D2Urod::Vozozuzu::delete_instance();
    }
    catch (...)
    {
    }
}

bool IsCleanedUp()
{
    return gCleanedUp;
}

void Lock(const char* name)
{
    if (!gCleanedUp)
        D2Urod::AudioEngine::get_instance()->lock(name);
}

void Unlock()
{
    if (!gCleanedUp)
        D2Urod::AudioEngine::get_instance()->unlock();
}

D2Urod::EventQueue* GetEventQueue()
{
    return D2Urod::EventQueue::get_instance();
}

void WaitForEngineToStart()
{
    GetEngine()->WaitForEngineToStart();
}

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

int PluginDrive(const void* input, void* output, unsigned long frames)
{
    return GetEngine()->PluginDrive(input, output, frames);
}
}
