/*
 * Pitch shift dialog on ASampleValueDialog. The value starts at 1, steps by 0.1 or 1, is rounded
 * to hundredths and is shown in three-digit form.
 */
#include "firmware/modes/sample/dialogs/APitchShiftScreen.h"

#include "firmware/modes/sample/dialogs/SampleDialogText.h"

APitchShiftScreen::APitchShiftScreen() : ASampleValueDialog(1.0f, "1")
{
}

bool APitchShiftScreen::GetPitchShift(APitchShiftScreen* screen, const std::string& message, Callback callback,
                                      void* data1, void* data2)
{
    if (screen == nullptr)
        screen = new APitchShiftScreen();
    screen->SetMessage(message);
    screen->SetCallback(callback, data1, data2);
    screen->Show();
    return true;
}

float APitchShiftScreen::Stepped(float value, bool up, bool coarse) const
{
    // There is no clamp, so values can go below zero. Rounding stops float drift: 1.0 + 0.1 comes
    // out as exactly 1.1 to two places.
    const float step = coarse ? 1.0f : 0.1f;
    return Hundredths(up ? value + step : value - step);
}

std::string APitchShiftScreen::Format(float value) const
{
    return SampleDialogText::ThreeDigits(value);
}
