/*
 * Time stretch dialog on ASampleValueDialog. The value starts at 1, steps by 0.01 or 1, stays at
 * or above 0.01 and at or below fMaximum, and is shown in three-digit form.
 */
#include "firmware/modes/sample/dialogs/ATimeStretchScreen.h"

#include "firmware/modes/sample/dialogs/SampleDialogText.h"

ATimeStretchScreen::ATimeStretchScreen() : ASampleValueDialog(1.0f, "1")
{
}

bool ATimeStretchScreen::GetTimeStretch(ATimeStretchScreen* screen, const std::string& message,
                                        Callback callback, void* data1, void* data2)
{
    if (screen == nullptr)
        screen = new ATimeStretchScreen();
    screen->SetMessage(message);
    screen->SetCallback(callback, data1, data2);
    screen->Show();
    return true;
}

float ATimeStretchScreen::Stepped(float value, bool up, bool coarse) const
{
    const float step = coarse ? 1.0f : 0.01f;
    float stepped = up ? value + step : value - step;
    // The floor is applied before rounding: 0.01 stepped down gives 0.0, which becomes 0.01.
    if (stepped < 0.01f)
        stepped = 0.01f;
    stepped = Hundredths(stepped);
    // A step past fMaximum is refused. For example, with fMaximum 4 and value 3.5, a coarse up
    // gives 4.5 and 3.5 is returned. A value already above the maximum drops to the rounded
    // maximum.
    if (stepped > fMaximum)
        stepped = value > fMaximum ? Hundredths(fMaximum) : value;
    return stepped;
}

std::string ATimeStretchScreen::Format(float value) const
{
    return SampleDialogText::ThreeDigits(value);
}
