#pragma once

#include "firmware/core/framework/AModeController.h"

#include <string>

class AHardwareFile;

// What a new mode controller is made with.
struct AModeRequest
{
    AModeController::MajorMode fMode = AModeController::NoMode;
    // The topmost mode when the request is made; null when there is none.
    AModeController* fTopmost = nullptr;
    // The parent the controller is constructed with; null for one linked afterwards.
    AModeController* fParent = nullptr;
    // The file the mode opens on; null for its own default.
    const AHardwareFile* fFile = nullptr;
    // An effect bus's name (effect modes only).
    std::string fBusName;
};

// The functions that make each kind of mode controller. The firmware fills the table at
// start-up, before the first mode switch; mode switching and the modes that open another
// make their controllers through it, so that no mode needs another mode's class.
// Threads: filled on the firmware thread before the event loop runs; read on that thread.
class AModeFactories
{
public:
    // Makes a controller for a request of its kind; null when it makes none for that request.
    typedef AModeController* (*Factory)(const AModeRequest& request);

    // Sets (or, with null, removes) the factory of one kind of mode.
    static void Set(AModeController::MajorMode mode, Factory factory);
    // The factory of one kind; null when there is none.
    static Factory Get(AModeController::MajorMode mode);
    static bool Has(AModeController::MajorMode mode);
    // The new controller, owned by the caller; null when no factory makes the request's kind
    // or the factory made none.
    static AModeController* Make(const AModeRequest& request);
};
