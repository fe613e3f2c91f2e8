#pragma once

#include "firmware/core/events/AEventAction.h"

// Waits for the next ModeDeactivate and then resumes the firmware's shutdown
// (AFirmware::Shutdown(false, 1)), which quits or waits again.
class AFirmwareShutdownEventAction : public AEventAction
{
public:
    AFirmwareShutdownEventAction();
    ~AFirmwareShutdownEventAction() override;

protected:
    bool ExecuteImpl(const AFirmwareEvent& event) override;
};
