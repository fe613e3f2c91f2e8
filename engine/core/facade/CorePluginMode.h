#pragma once

// Whether the process runs as a plug-in driven by a host, or as the desktop program.
// A process starts in plug-in mode; the desktop program leaves it at start-up, before
// anything else, and never returns to it.
namespace Core
{
    bool IsPluginMode();

    // Makes the engine preferences choose the audio driver automatically ("Auto"), then
    // leaves plug-in mode. Builds the preferences (and reads their files) on first use.
    void DisablePluginMode();
}
