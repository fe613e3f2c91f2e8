/*
 * Builds a three-way choice screen with Cancel, No and Yes on function buttons 2 to 4 and the
 * first button left blank. The Exit button answers as Cancel and the data button as Yes, while
 * every other event goes to AChoiceScreen unchanged. Create returns a heap object that already has
 * its message and callback set.
 */
#include "firmware/core/firmware/AExitPromptScreen.h"

#include "firmware/core/events/AFirmwareEvent.h"

AExitPromptScreen* AExitPromptScreen::Create(const std::string& message, Callback callback, void* first,
                                             void* second)
{
    AExitPromptScreen* screen = new AExitPromptScreen();
    screen->SetMessage(message);
    screen->SetCallback(callback, first, second);
    return screen;
}

AExitPromptScreen::AExitPromptScreen()
{
    SetFButtonLabel(std::string(), kFButton1);
    SetFButtonLabel("Cancel", kFButton2);
    SetFButtonLabel("No", kFButton3);
    SetFButtonLabel("Yes", kFButton4);
    Init();
}

AExitPromptScreen::~AExitPromptScreen() = default;

bool AExitPromptScreen::HandleEventImpl(const AFirmwareEvent& event)
{
    switch (event.Type())
    {
        case Exit:
            // Exit is turned into a press of the Cancel function button, so the base class answers
            // it as a cancel.
            return AChoiceScreen::HandleEventImpl(
                AFirmwareEvent(FunctionButton, AFirmwareEvent::IntData(kCancel), 0, nullptr, kNoModifiers));
        case DataButton:
            // The data button confirms, the same as pressing Yes.
            return AChoiceScreen::HandleEventImpl(
                AFirmwareEvent(FunctionButton, AFirmwareEvent::IntData(kYes), 0, nullptr, kNoModifiers));
        default:
            return AChoiceScreen::HandleEventImpl(event);
    }
}
