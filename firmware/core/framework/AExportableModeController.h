#pragma once

#include "base/files/AHardwareFile.h"
#include "firmware/core/framework/AExportTarget.h"

#include <memory>

// What a mode offers so that export mode can render its object (a pattern or a song) to WAV.
// Export mode finds it with a dynamic cast of its parent mode's controller; a controller that
// does not derive from it cannot be exported.
class AExportableModeController
{
public:
    AExportableModeController() = default;

    // True when track 0-15 holds any event (a song: in any of its patterns).
    virtual bool TrackHasEvents(int track) = 0;
    // Snapshot of the solo and mute state of the object's tracks and notes.
    virtual void SaveSoloMuteState() = 0;
    // Restores the last snapshot.
    virtual void RevertSoloMuteState() = 0;
    // The file of the exported object.
    virtual AHardwareFile GetObjectFile() = 0;
    // True when the track plays a drum kit (a song: in any pattern).
    virtual bool TrackIsDrumKit(int track) = 0;
    // True when the track holds events for the note; asked for notes 0-95.
    virtual bool NoteHasEvents(int track, int note) = 0;
    // Back to the beginning; a running transport is stopped, rewound and started again.
    virtual void HandleSeekToBeginning() = 0;
    // What an export run drives in this mode (its object, solo changes, play and stop); null
    // when the controller is an AExportTarget itself.
    virtual std::unique_ptr<AExportTarget> MakeExportTarget() { return nullptr; }

protected:
    // Never deleted through the interface.
    ~AExportableModeController() = default;
    AExportableModeController(const AExportableModeController&) = default;
    AExportableModeController& operator=(const AExportableModeController&) = default;
};
