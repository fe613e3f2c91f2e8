#pragma once

#include <string>

// The interface through which LCD controls report a value the user points at: the proposed
// value, its difference from the control's current value and the control's identifier
// string (a copy), by which one listener tells several controls apart.
class AScreenControlListener
{
public:
    virtual ~AScreenControlListener();
    virtual void ScreenControlChanged(float newValue, float delta, std::string controlIdentifier);
};
