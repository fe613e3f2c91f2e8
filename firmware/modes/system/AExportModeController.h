#pragma once

#include "firmware/core/framework/AModeController.h"
#include "firmware/core/framework/AModeTitleScreen.h"

// Export mode, always a child of the mode whose pattern or song it exports. So far the mode's
// frame: it shows its title, lights its LED and closes on the exit key; the export itself and
// its finishing task join this class.
class AExportModeController : public AModeController
{
public:
    // Built with the topmost mode controller and its mode type.
    AExportModeController(MajorMode parentMode, AModeController* parent);
    ~AExportModeController() override;

    void Activate() override;
    bool HandleDeactivate(bool force) override;
    bool HandleEventImpl(const AFirmwareEvent& event) override;
    void UpdateImpl(ADisplay& display) override;
    bool SelectPagePropertyAtIndex(int index) override;
    int MinPropertyIndex() const override;
    int SelectedPropertyIndex() const override;
    bool SetSelectedProperty(const DataInfo* info, bool relative, bool rotation) override;
    // Darkens the "Record" LED, then the framework's end of leaving.
    void FinishDeactivate() override;

    MajorMode ExportedMode() const { return fExportedMode; }
    // Which mode and which controller the export reads its object from.
    void SetExportedMode(MajorMode mode, AModeController* controller);
    AModeController* ExportedController() const { return fExportedController; }

private:
    MajorMode fExportedMode;
    AModeController* fExportedController = nullptr;
    AModeTitleScreen fScreen;
};
