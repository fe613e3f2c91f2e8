#pragma once

#include "firmware/core/framework/AModeController.h"
#include "firmware/core/framework/AModeTitleScreen.h"

class AHardwareFile;
class APattern;

// Song mode. So far the mode's frame: it shows its title, lights its LED, opens its export
// child and leaves cleanly; the song, its entries and its pages join this class.
class ASongModeController : public AModeController
{
public:
    // The firmware builds it with no parent.
    explicit ASongModeController(AModeController* parent);
    ~ASongModeController() override;

    void Activate() override;
    bool HandleDeactivate(bool force) override;
    bool HandleEventImpl(const AFirmwareEvent& event) override;
    void UpdateImpl(ADisplay& display) override;
    bool SelectPagePropertyAtIndex(int index) override;
    int MinPropertyIndex() const override;
    int SelectedPropertyIndex() const override;
    bool SetSelectedProperty(const DataInfo* info, bool relative, bool rotation) override;
    // Export and the framework's children.
    bool WantsChildMode(MajorMode mode) override;
    bool ActivateExportChild(AModeController* child) override;

    // Pattern mode's quick song: the pattern (or the pattern file) goes into the current entry.
    void SetPatternForCurrentSlot(APattern* pattern);
    void SetPatternFileForCurrentSlot(const AHardwareFile& file);

private:
    AModeTitleScreen fScreen;
};
