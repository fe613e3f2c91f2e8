#pragma once

#include "firmware/core/AModeController.h"
#include "firmware/core/AModeTitleScreen.h"

// Volume mode: the level overlay, always a child of the topmost mode. So far the mode's frame:
// its title on an overlay in the modal plane, its LED, and its exit key, which closes it
// through its parent; the level rows join this class.
class AVolumeModeController : public AModeController
{
public:
    // Built with the topmost mode controller.
    explicit AVolumeModeController(AModeController* parent);
    ~AVolumeModeController() override;

    void Activate() override;
    bool HandleDeactivate(bool force) override;
    bool HandleEventImpl(const AFirmwareEvent& event) override;
    void UpdateImpl(ADisplay& display) override;
    bool SelectPagePropertyAtIndex(int index) override;
    int MinPropertyIndex() const override;
    int SelectedPropertyIndex() const override;
    bool SetSelectedProperty(const DataInfo* info, bool relative, bool rotation) override;
    // The overlay opens nothing on top of itself.
    bool WantsChildMode(MajorMode mode) override;

private:
    AModeTitleScreen fScreen;
};
