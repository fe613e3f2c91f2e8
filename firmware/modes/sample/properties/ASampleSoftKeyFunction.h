#pragma once

#include "firmware/modes/sample/properties/ASamplePropertyHandler.h"

class ASampleModeController;

// A soft key of sample mode that runs a member function of the controller showing it. The
// keys are shared constants: each call names its controller, so a key never reaches a
// controller other than the one whose screen it is on.
class ASampleSoftKeyFunction : public ASamplePropertyHandler
{
public:
    typedef void (ASampleModeController::*Function)();

    ASampleSoftKeyFunction(const char* label, Function function);

    int Value(ASample* sample) const override;
    bool Selectable() const override;
    void operator()(ASampleModeController* controller) const;

private:
    Function fFunction;
};
