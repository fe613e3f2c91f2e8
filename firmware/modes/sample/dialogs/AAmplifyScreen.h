#pragma once

#include "firmware/modes/sample/dialogs/ASampleValueDialog.h"

// Asks for a gain in whole decibels, -58 to +24, starting at 0 ("0 dB").
class AAmplifyScreen : public ASampleValueDialog
{
public:
    AAmplifyScreen();
    // Shows the dialog (a new one for null) with the message; true.
    static bool GetAmplification(AAmplifyScreen* screen, const std::string& message, Callback callback,
                                 void* data1, void* data2);
    void SetAmplificationIdentifier(long identifier) { SetValueIdentifier(identifier); }
    void SelectAmplification(bool on) { SelectValue(on); }

protected:
    float Stepped(float value, bool up, bool coarse) const override;
    std::string Format(float value) const override;
};
