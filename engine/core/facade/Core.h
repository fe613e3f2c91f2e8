#pragma once

#include "engine/core/facade/CoreExport.h"
#include "engine/core/facade/CoreLayers.h"
#include "engine/core/facade/CoreLevels.h"
#include "engine/core/facade/CoreNotes.h"
#include "engine/core/facade/CorePluginMode.h"
#include "engine/core/facade/CoreTransport.h"

#include <string>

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
// every call and forward to them. This header holds the engine's life and lock; the other
// parts of the facade (transport and tempo, levels and devices, export, notes, layers and
// the plug-in mode) have headers of their own, all included here.
//
// The engine is built by the first call that needs it. After CleanUp it stays gone: calls
// that need it throw AEngineException, reads with a neutral answer (meters, states, frame
// counts) give it, calls that stop something do nothing, and nothing but StartEngine (or Reopen) builds
// a new engine or reopens the device.
namespace Core
{
    // The engine, built on first use (it starts its audio driver on the default devices);
    // throws AEngineException ("Failed to get engine instance.") when there is none, and
    // after CleanUp.
    D2Urod::Vozozuzu* GetEngine();
    // The same, and the only call that builds an engine again after CleanUp: for the
    // firmware's start-up.
    D2Urod::Vozozuzu* StartEngine();
    // Lets calls build the engine again after CleanUp, without building it: for a new
    // start-up of the firmware, whose earlier steps may reach the engine first.
    void Reopen();
    // Ends a running export, then deletes the engine; swallows any exception. The engine is
    // not built again afterwards.
    void CleanUp();
    // Whether CleanUp has run.
    bool IsCleanedUp();
    // What reading the engine's preferences left to tell the user (a preferences file refused
    // and kept aside); empty when there is nothing, and after the first call.
    std::string TakePreferencesNote();

    // The engine lock: blocking, recursive, records the caller's name. Always in pairs inside
    // one function. Nothing after CleanUp.
    void Lock(const char* name);
    void Unlock();

    // The engine's event queue (never null).
    D2Urod::EventQueue* GetEventQueue();
    // Returns once the engine's master output points at buffers.
    void WaitForEngineToStart();

    // Gives the engine its placeholder song (for a ".d2song" file, whose contents are never
    // read) and starts it; takes the file object over. False for a null file or another
    // extension.
    bool PlaySong(const juce::File* file);

    // One block of a plug-in host: `input` and `output` each point to two channel pointers
    // (left, right) of float samples. Returns the engine's result.
    int PluginDrive(const void* input, void* output, unsigned long frames);
}
