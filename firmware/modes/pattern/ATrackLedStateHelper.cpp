/*
 * When fired, passes itself and its button number to the controller, which restores that button's
 * LED; with no controller, firing does nothing.
 */
#include "firmware/modes/pattern/ATrackLedStateHelper.h"

#include "firmware/modes/pattern/APatternModeController.h"

ATrackLedStateHelper::ATrackLedStateHelper(APatternModeController* controller, int button)
    : fController(controller), fButton(button)
{
}

ATrackLedStateHelper::~ATrackLedStateHelper() = default;

void ATrackLedStateHelper::PortTimerFired(int)
{
    if (fController != nullptr)
        fController->SetTrackButtonLedState(this, fButton);
}
