/*
 * Answers the mode queries from public fields a test sets, and records each requested mode with
 * its child flag in fRequests. A request never changes fMode, fActive or fTopmost, so a test
 * changes them itself to act out a switch. Construction and destruction install and restore it as
 * FirmwareServicesDouble does.
 */
#pragma once

#include "firmware/core/framework/AModeSwitching.h"

#include <utility>
#include <vector>

// A stand-in for the firmware's mode switching: answers from what the test sets, records the
// modes asked for, and installs itself for as long as it lives (what it replaced comes back).
class ModeSwitchingDouble : public AModeSwitching
{
public:
    ModeSwitchingDouble() : fPrevious(AModeSwitching::Installed()) { AModeSwitching::Install(this); }
    ~ModeSwitchingDouble() override
    {
        AModeSwitching::Uninstall(this);
        if (fPrevious != nullptr && AModeSwitching::Installed() == nullptr)
            AModeSwitching::Install(fPrevious);
    }
    ModeSwitchingDouble(const ModeSwitchingDouble&) = delete;
    ModeSwitchingDouble& operator=(const ModeSwitchingDouble&) = delete;

    AModeController::MajorMode Mode() const override
    {
        // A set fTopmost takes precedence, so fMode is read only while fTopmost is null.
        return fTopmost != nullptr ? fTopmost->GetModeType() : fMode;
    }
    bool ModeIsActive(AModeController::MajorMode mode) const override
    {
        for (AModeController::MajorMode active : fActive)
            if (active == mode)
                return true;
        // Any mode listed in fActive counts, NoMode included; otherwise only the current mode
        // does, and NoMode never does, so with every field at its default each query answers
        // false.
        return Mode() == mode && mode != AModeController::NoMode;
    }
    bool Editing() const override { return fEditing; }
    bool TopmostControllerEditing() const override { return fEditing; }
    bool SetMode(AModeController::MajorMode mode, bool asChild) override
    {
        fRequests.emplace_back(mode, asChild);
        return fAcceptsModes;
    }
    AModeController* TopmostModeController() const override { return fTopmost; }
    void CancelShutdown() override { ++fShutdownsCancelled; }

    AModeController::MajorMode fMode = AModeController::NoMode;
    std::vector<AModeController::MajorMode> fActive;
    AModeController* fTopmost = nullptr;
    bool fEditing = false;
    bool fAcceptsModes = true;
    int fShutdownsCancelled = 0;
    std::vector<std::pair<AModeController::MajorMode, bool>> fRequests;

private:
    AModeSwitching* fPrevious;
};
