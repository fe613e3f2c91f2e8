#pragma once

#include <string>

// The engine facade's export and recording calls (see Core.h). The order is PrepareExport,
// start the transport, BeginExport; later TerminateExport, when the user stops or the
// transport reaches the end of what it exports.
namespace Core
{
    // Prepares an export of the engine's output to a WAV file of `length` frames (0: no
    // limit), realtime (fed by the live driver) or offline, with the input configuration as
    // channel mode (0 stereo, 1 mono) and 16 or 24 bits (0: the system setting). False when
    // the file cannot be written (the reason is shown as an engine error; an offline export
    // then still runs to its end, writing nothing) or another export is prepared.
    bool PrepareExport(const std::string& path, unsigned long length, bool realtime, int inputConfiguration,
                       int bitDepth);
    void BeginExport();
    // Ends the export and brings the live audio back; true when the file was written in full
    // and now stands under its name. A failure is shown as an engine error; a cancelled
    // export leaves no file. Stops one export once, also when two threads ask.
    bool TerminateExport();
    // Frames a realtime export or recording has taken so far; 0 otherwise.
    int GetExportFrameCount();
}
