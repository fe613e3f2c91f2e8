#include "firmware/modes/sample/ASampleModeController.h"

#include "engine/model/Instrument.h"
#include "engine/sampler/ADSR.h"
#include "firmware/core/AFirmware.h"

ASampleModeController::ASampleModeController(const AHardwareFile*, AModeController* parent)
    : AModeController(AModeController::Sample, parent),
      fScreen("Sample"),
      fInstrument(new D2Urod::Instrument("sample", "Sample", new D2Urod::ADSR(0.0f, 0.0f, 1.0f, 1000.0f)))
{
}

ASampleModeController::~ASampleModeController()
{
    AFirmware::getInstance()->PopScreen(&fScreen);
}

void ASampleModeController::Activate()
{
    AModeController::Activate();
    AFirmware::getInstance()->PushScreen(&fScreen, this);
    LightModeLed(GetModeType(), true);
}

bool ASampleModeController::HandleDeactivate(bool)
{
    AFirmware::getInstance()->PopScreen(&fScreen);
    LightModeLed(GetModeType(), false);
    FinishDeactivate();
    return true;
}

bool ASampleModeController::HandleEventImpl(const AFirmwareEvent& event)
{
    // As a child (kit mode opens one for its pad or kit), the exit key returns to the parent.
    if (event.Type() == Exit && IsChildController())
    {
        Deactivate(false);
        return true;
    }
    return false;
}

void ASampleModeController::UpdateImpl(ADisplay& display)
{
    fScreen.Display(display);
}

bool ASampleModeController::SelectPagePropertyAtIndex(int)
{
    return false;
}

int ASampleModeController::MinPropertyIndex() const
{
    return 0;
}

int ASampleModeController::SelectedPropertyIndex() const
{
    return 0;
}

bool ASampleModeController::SetSelectedProperty(const DataInfo*, bool, bool)
{
    return false;
}

void ASampleModeController::LockSample(const AHardwareFile& file)
{
    fSample.reset(new ASample(ASampleFile(file)));
}
