#pragma once

#include "firmware/core/framework/AModeController.h"
#include "firmware/core/framework/AModeTitleScreen.h"

#include <memory>

class AHardwareFile;
class APattern;

// Pattern mode. So far the mode's frame: it shows its title, lights its LED, plays the
// chromatic computer keys, opens its Mixx, export and browse children, and leaves cleanly; the
// pattern, its tracks, recording and its pages join this class.
class APatternModeController : public AModeController
{
public:
    // The firmware builds it with no file and no parent.
    APatternModeController(const AHardwareFile* file, AModeController* parent);
    ~APatternModeController() override;

    void Activate() override;
    bool HandleDeactivate(bool force) override;
    bool HandleEventImpl(const AFirmwareEvent& event) override;
    void UpdateImpl(ADisplay& display) override;
    bool SelectPagePropertyAtIndex(int index) override;
    int MinPropertyIndex() const override;
    int SelectedPropertyIndex() const override;
    bool SetSelectedProperty(const DataInfo* info, bool relative, bool rotation) override;
    bool HandleRealtimeEventImpl(const AFirmwareEvent& event) override;
    // Mixx, export, browse and the framework's children; song, kit and instrument children
    // only while pattern mode is the main mode.
    bool WantsChildMode(MajorMode mode) override;
    bool ActivateMixxChild(AModeController* child) override;
    bool ActivateExportChild(AModeController* child) override;
    bool ActivateBrowseChild(AModeController* child) override;
    // Kit and instrument mode as a child, locked to the kit of the pattern's first track;
    // refused while the pattern has none.
    bool ActivateKitChild(AModeController* child) override;

    // Adopts a pattern made by another mode (kit mode hands over a new one whose first track
    // plays its kit); the mode deletes it when it is replaced or the mode ends. Null: nothing.
    void LockPattern(APattern* pattern);
    // The pattern the mode holds, or null.
    APattern* CurrentPattern() const { return fPattern.get(); }

private:
    AModeTitleScreen fScreen;
    std::unique_ptr<APattern> fPattern;
};
