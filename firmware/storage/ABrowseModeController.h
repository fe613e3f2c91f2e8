#pragma once

#include "firmware/core/AModeController.h"
#include "firmware/core/AModeTitleScreen.h"

// Browse mode, for browsing files (Browse) and samples (BrowseSamples), always a child of the
// mode that asked for it. So far the mode's frame: it shows its title, lights its LED and
// closes on the exit key, telling the panel; the file lists and the load, edit and file keys
// join this class.
class ABrowseModeController : public AModeController
{
public:
    explicit ABrowseModeController(AModeController* parent, MajorMode kind = Browser);
    ~ABrowseModeController() override;

    void Activate() override;
    bool HandleDeactivate(bool force) override;
    bool HandleEventImpl(const AFirmwareEvent& event) override;
    void UpdateImpl(ADisplay& display) override;
    bool SelectPagePropertyAtIndex(int index) override;
    int MinPropertyIndex() const override;
    int SelectedPropertyIndex() const override;
    bool SetSelectedProperty(const DataInfo* info, bool relative, bool rotation) override;
    bool HandleRealtimeEvent(const AFirmwareEvent& event) override;
    // The browser keeps no state.
    void WriteState(TiXmlElement& element) override;

private:
    AModeTitleScreen fScreen;
};
