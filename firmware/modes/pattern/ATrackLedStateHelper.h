#pragma once

#include "firmware/core/events/APortTimeClient.h"

class APatternModeController;

// A one-shot port-timer client that puts one track button's LED back to its mute and solo
// state after the button was lit for a selection. It never deletes itself: firing hands it
// to the controller, which takes it off the timer and deletes it later on the firmware thread.
class ATrackLedStateHelper : public APortTimeClient
{
public:
    ATrackLedStateHelper(APatternModeController* controller, int button);
    ~ATrackLedStateHelper() override;

    void PortTimerFired(int time) override;
    int Button() const { return fButton; }

private:
    APatternModeController* fController;
    int fButton;
};
