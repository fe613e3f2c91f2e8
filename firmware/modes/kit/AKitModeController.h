#pragma once

#include "firmware/core/AModeController.h"
#include "firmware/core/AModeTitleScreen.h"

class AHardwareFile;

// Kit mode (instrument false) and instrument mode (true). So far the mode's frame: it shows
// its title, lights its LED, plays the chromatic computer keys, takes the children kit mode
// takes, and leaves cleanly; the kit, its pads and its pages join this class.
class AKitModeController : public AModeController
{
public:
    // The firmware builds it with no file and no parent.
    AKitModeController(bool instrument, const AHardwareFile* file, AModeController* parent);
    ~AKitModeController() override;

    void Activate() override;
    bool HandleDeactivate(bool force) override;
    bool HandleEventImpl(const AFirmwareEvent& event) override;
    void UpdateImpl(ADisplay& display) override;
    bool SelectPagePropertyAtIndex(int index) override;
    int MinPropertyIndex() const override;
    int SelectedPropertyIndex() const override;
    bool SetSelectedProperty(const DataInfo* info, bool relative, bool rotation) override;
    bool HandleRealtimeEventImpl(const AFirmwareEvent& event) override;
    // One child at a time; besides the framework's children, pattern, sample and browse
    // children while kit mode is the main mode.
    bool WantsChildMode(MajorMode mode) override;

    bool IsInstrumentMode() const { return GetModeType() == Instrument; }

private:
    AModeTitleScreen fScreen;
};
