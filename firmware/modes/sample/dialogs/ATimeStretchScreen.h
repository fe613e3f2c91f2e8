#pragma once

#include "firmware/modes/sample/dialogs/ASampleValueDialog.h"

// Asks for a time-stretch factor from 0.01 in hundredths (steps of 0.01, 1 with Alt), starting
// at 1, up to a maximum the caller sets so the stretched sample still fits the longest take.
class ATimeStretchScreen : public ASampleValueDialog
{
public:
    ATimeStretchScreen();
    static bool GetTimeStretch(ATimeStretchScreen* screen, const std::string& message, Callback callback,
                               void* data1, void* data2);
    void SetTimeStretchIdentifier(long identifier) { SetValueIdentifier(identifier); }
    void SelectStretchValue(bool on) { SelectValue(on); }
    void SetMaximum(float maximum) { fMaximum = maximum; }

protected:
    float Stepped(float value, bool up, bool coarse) const override;
    std::string Format(float value) const override;

private:
    float fMaximum = 1.0e9f;
};
