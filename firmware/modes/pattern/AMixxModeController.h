#pragma once

#include "firmware/core/AModeController.h"
#include "firmware/core/AModeTitleScreen.h"

class APatternModeController;

// Mixx mode: the mixer strip of pattern mode's current track, always a child. So far the
// mode's frame: it shows its title, lights its LED, passes kit and song requests on to pattern
// mode, and closes on the exit or Mixx key; the strip and its controls join this class.
class AMixxModeController : public AModeController
{
public:
    // With the topmost pattern mode, or null when the topmost mode is not pattern mode.
    explicit AMixxModeController(APatternModeController* pattern);
    ~AMixxModeController() override;

    void Activate() override;
    bool HandleDeactivate(bool force) override;
    bool HandleEventImpl(const AFirmwareEvent& event) override;
    void UpdateImpl(ADisplay& display) override;
    bool SelectPagePropertyAtIndex(int index) override;
    int MinPropertyIndex() const override;
    int SelectedPropertyIndex() const override;
    bool SetSelectedProperty(const DataInfo* info, bool relative, bool rotation) override;
    // The framework's children, pattern mode's, and Mixx (asking for Mixx inside Mixx).
    bool WantsChildMode(MajorMode mode) override;
    bool ActivateKitChild(AModeController* child) override;
    bool ActivateSongChild(AModeController* child) override;

    APatternModeController* PatternMode() const { return fPatternMode; }

private:
    APatternModeController* fPatternMode;
    AModeTitleScreen fScreen;
};
