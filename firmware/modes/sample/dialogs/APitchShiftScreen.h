#pragma once

#include "firmware/modes/sample/dialogs/ASampleValueDialog.h"

// Asks for a pitch shift in semitones (steps of 0.1, 1 with Alt), starting at 1.
class APitchShiftScreen : public ASampleValueDialog
{
public:
    APitchShiftScreen();
    static bool GetPitchShift(APitchShiftScreen* screen, const std::string& message, Callback callback,
                              void* data1, void* data2);
    void SetPitchShiftIdentifier(long identifier) { SetValueIdentifier(identifier); }
    void SelectShiftValue(bool on) { SelectValue(on); }

protected:
    float Stepped(float value, bool up, bool coarse) const override;
    std::string Format(float value) const override;
};
