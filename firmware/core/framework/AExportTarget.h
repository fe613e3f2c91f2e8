#pragma once

#include "base/files/AHardwareFile.h"

class ATransportMedia;

// What an export run drives in the mode it exports, beside AExportableModeController: the
// object as the transport plays it, and the mode's solo changes, play, stop and loading.
// Export mode uses the parent's own when the parent controller derives from this class, and
// otherwise builds one for pattern mode or song mode.
class AExportTarget
{
public:
    virtual ~AExportTarget();

    // The pattern or song the transport plays; null when the mode has none.
    virtual ATransportMedia* Media() = 0;
    // The object's file; an empty file without an object.
    virtual AHardwareFile ObjectFile() = 0;
    // True without an object or when it has nothing to render.
    virtual bool ObjectIsEmpty() = 0;
    // One pass of the object in frames at the engine's rate.
    virtual float LengthInFrames() = 0;
    // Makes the transport end the export at the object's end instead of looping.
    virtual void SetTerminateExportOnLoop(bool terminate) = 0;
    // Loads the kits and samples the object plays.
    virtual void LoadMediaSamples() = 0;
    virtual void SoloTrack(int track, bool solo) = 0;
    virtual void UnsoloAllNotes() = 0;
    virtual void SoloNote(int track, int note, bool solo) = 0;
    // Starts the current transport on the object (Media()).
    virtual void HandlePlay();
    // Stops the current transport (and recording).
    virtual void ControllerStop();
    // How far the object has played, in ticks, for the progress bar: the media's position.
    virtual long PlayedTicks();
};
