#pragma once

#include "firmware/core/events/AInstalled.h"
#include "firmware/core/framework/AModeController.h"

#include <string>

// The modes on the screen stack, as the modes and the floors below the firmware object see
// them: which are up, whether the one on top edits, and opening another. A mode opens another
// only through this. The firmware object implements it and installs itself at start-up.
class AModeSwitching : public AInstalled<AModeSwitching>
{
public:
    virtual ~AModeSwitching();

    // The kind of the topmost mode controller, or NoMode.
    virtual AModeController::MajorMode Mode() const = 0;
    // Whether a mode controller of that kind is up.
    virtual bool ModeIsActive(AModeController::MajorMode mode) const = 0;
    // Whether the top entry is a mode that is editing (a dialog on top: false).
    virtual bool Editing() const = 0;
    // The same question for the topmost mode, dialogs skipped.
    virtual bool TopmostControllerEditing() const = 0;
    // Opens a mode, as a child of the topmost mode or as the new main mode; false when refused.
    virtual bool SetMode(AModeController::MajorMode mode, bool asChild) = 0;
    // The topmost mode controller on the stack (dialogs are skipped), or null.
    virtual AModeController* TopmostModeController() const = 0;
    // A mode that was leaving for a shutdown stays after all: the shutdown is called off.
    virtual void CancelShutdown() = 0;

    // "delay" 11, "reverb" 12, "freak" 13, "compEq" 14, anything else NoMode.
    static AModeController::MajorMode EffectModeForBusName(const std::string& busName);
};
