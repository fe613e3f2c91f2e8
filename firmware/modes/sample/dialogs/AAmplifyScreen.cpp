/*
 * Amplify dialog built on ASampleValueDialog. It steps a gain in whole decibels between fixed
 * limits and shows it as signed text with a dB suffix.
 */
#include "firmware/modes/sample/dialogs/AAmplifyScreen.h"

#include <locale>
#include <sstream>

AAmplifyScreen::AAmplifyScreen() : ASampleValueDialog(0.0f, "0 dB")
{
}

bool AAmplifyScreen::GetAmplification(AAmplifyScreen* screen, const std::string& message, Callback callback,
                                      void* data1, void* data2)
{
    if (screen == nullptr)
        screen = new AAmplifyScreen();
    screen->SetMessage(message);
    screen->SetCallback(callback, data1, data2);
    screen->Show();
    return true;
}

float AAmplifyScreen::Stepped(float value, bool up, bool) const
{
    // Steps by 1 dB and holds at the limits: up from 24 stays 24, down from -58 stays -58. The
    // coarse flag is ignored.
    if (up)
        return value < 24.0f ? value + 1.0f : value;
    return value > -58.0f ? value - 1.0f : value;
}

std::string AAmplifyScreen::Format(float value) const
{
    std::ostringstream text;
    // The classic locale keeps the decimal point as '.' whatever the global locale.
    text.imbue(std::locale::classic());
    // Only positive values get a sign: 3 gives "+3 dB", 0 gives "0 dB", -6 gives "-6 dB".
    if (value > 0.0f)
        text << "+";
    text << value << " dB";
    return text.str();
}
