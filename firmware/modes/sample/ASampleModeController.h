#pragma once

#include "firmware/core/AModeController.h"
#include "firmware/core/AModeTitleScreen.h"

#include "firmware/modes/sample/ASample.h"

#include <boost/shared_ptr.hpp>

#include <memory>

class AHardwareFile;

namespace D2Urod
{
    class Instrument;
}

// Sample mode. So far the mode's frame: it shows its title, lights its LED and leaves cleanly;
// the sample, recording and editing join this class.
class ASampleModeController : public AModeController
{
public:
    // The firmware builds it with no file and no parent.
    ASampleModeController(const AHardwareFile* file, AModeController* parent);
    ~ASampleModeController() override;

    void Activate() override;
    bool HandleDeactivate(bool force) override;
    bool HandleEventImpl(const AFirmwareEvent& event) override;
    void UpdateImpl(ADisplay& display) override;
    bool SelectPagePropertyAtIndex(int index) override;
    int MinPropertyIndex() const override;
    int SelectedPropertyIndex() const override;
    bool SetSelectedProperty(const DataInfo* info, bool relative, bool rotation) override;

    // Pins the mode to a sample file (kit mode starts a child on the blank new sample).
    void LockSample(const AHardwareFile& file);
    // The sample the mode holds, or null.
    ASample* Sample() const { return fSample.get(); }
    // The engine instrument through which the mode plays its sample.
    boost::shared_ptr<D2Urod::Instrument> Instrument() const { return fInstrument; }

private:
    AModeTitleScreen fScreen;
    std::unique_ptr<ASample> fSample;
    boost::shared_ptr<D2Urod::Instrument> fInstrument;
};
