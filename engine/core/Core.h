#pragma once

#include "engine/core/CorePluginMode.h"
#include "engine/core/CoreTransport.h"

namespace D2Urod
{
    class EventQueue;
    class Vozozuzu;
}

namespace juce
{
    class File;
}

// The firmware's facade onto the engine: free functions that fetch the engine singletons on
// every call and forward to them. So far only what the firmware's event dispatch and its
// engine-event poller use; the rest of the facade joins this namespace.
namespace Core
{
    // Deletes the engine; swallows any exception.
    void CleanUp();
    // Gives the engine its placeholder song (for a ".d2song" file, whose contents are never
    // read) and starts it; takes the file object over. False for another file.
    bool PlaySong(const juce::File* file);
    // The engine's event queue (never null).
    D2Urod::EventQueue* GetEventQueue();
    // Sets the engine's master volume; nothing when there is no engine.
    void SetMasterVolume(float volume);
    // Switches the passing of the audio input to the output; nothing when there is no engine.
    void EnableExternalInput(bool enabled);
}
