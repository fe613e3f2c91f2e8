/*
 * Shows a box with a message and no buttons that lasts until one firmware event type or the exit
 * key arrives. Static helpers create a self-deleting instance; WaitTimed also blocks its thread
 * and posts the ending event itself.
 */
#include "firmware/lcd/screens/AWaitScreen.h"

#include <chrono>
#include <thread>

#include "firmware/core/events/AFirmwareServices.h"
#include "firmware/core/events/AFirmwareEvent.h"

bool AWaitScreen::Wait(const std::string& message, int eventType)
{
    AWaitScreen* screen = new AWaitScreen();
    screen->Prepare(message, eventType);
    // Makes End go through AConfirmationScreen::End; nothing else holds this screen to delete it.
    screen->DeleteOnEnd(true);
    screen->Show();
    AFirmwareServices::Refresh();
    // Always true once the screen is shown.
    return true;
}

unsigned long AWaitScreen::LimitSeconds(unsigned long seconds)
{
    // Example: 0 gives 1, 25 gives 10, 7 stays 7.
    if (seconds < 1)
        return 1;
    return seconds > 10 ? 10 : seconds;
}

bool AWaitScreen::WaitTimed(const std::string& message, unsigned long seconds)
{
    seconds = LimitSeconds(seconds);
    if (!Wait(message, TimedWaitComplete))
        return false;
    // Blocks the calling thread for the whole wait.
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return AFirmwareServices::Post(AFirmwareEvent(TimedWaitComplete, nullptr, 0, nullptr, kNoModifiers));
}

AWaitScreen::AWaitScreen() : fWaitEvent(NoEventType)
{
}

AWaitScreen::AWaitScreen(const std::string& message, Callback callback, void* first, void* second, int eventType)
    : AConfirmationScreen(message, std::string(), std::string(), callback, first, second), fWaitEvent(eventType)
{
}

AWaitScreen::~AWaitScreen() = default;

void AWaitScreen::Prepare(const std::string& message, int eventType)
{
    Reset();
    SetWaitEvent(eventType);
    SetMessage(message);
    SetButtonLabels(std::string(), std::string());
}

bool AWaitScreen::HandleEventImpl(const AFirmwareEvent& event)
{
    // Any other event is declined, so it passes on to the handlers below.
    if (event.Type() != fWaitEvent && event.Type() != Exit)
        return false;
    End();
    return true;
}

void AWaitScreen::End()
{
    if (fDeleteOnEnd)
    {
        AConfirmationScreen::End();
        return;
    }
    // The non-deleting path keeps the screen so that its owner can Prepare it again.
    Finish();
}
