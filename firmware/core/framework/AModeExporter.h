#pragma once

#include "firmware/core/framework/AModeController.h"

// What export mode offers the mode that opens it as a child: which mode and controller it
// exports (an AExportableModeController).
class AModeExporter
{
public:
    AModeExporter() = default;

    // Which mode and which controller the export reads its object from.
    virtual void SetExportedMode(AModeController::MajorMode mode, AModeController* controller) = 0;

protected:
    // Never deleted through the interface.
    ~AModeExporter() = default;
    AModeExporter(const AModeExporter&) = default;
    AModeExporter& operator=(const AModeExporter&) = default;
};
