/*
 * Shows a message box with up to four soft-key answers and reports which key was pressed. Choose
 * builds the screen on the heap, fills the message and the F1 to F4 labels, stores the callback
 * with its two opaque pointers, and shows it. HandleEventImpl accepts only a function-button press
 * whose label is not empty, records its index and calls End, which removes the screen, calls back
 * and deletes it.
 */
#include "firmware/lcd/screens/AChoiceScreen.h"

#include "firmware/core/events/AFirmwareEvent.h"
#include "firmware/lcd/display/ADisplay.h"

bool AChoiceScreen::Choose(const std::string& message, const std::string labels[4], Callback callback, void* first,
                           void* second)
{
    AChoiceScreen* screen = new AChoiceScreen();
    screen->SetMessage(message);
    for (int i = kFButton1; i <= kFButton4; ++i)
        screen->SetFButtonLabel(labels[i], static_cast<FButtonIndex>(i));
    screen->SetCallback(callback, first, second);
    screen->Init();
    screen->Show();
    return true;
}

AChoiceScreen::AChoiceScreen()
    : fBox(this, "no message yet")
{
    SetReleasesSwallowedPayloads(true);
    SetFButtonsLabelOnly(true);
    fBox.InitializeLook();
}

AChoiceScreen::~AChoiceScreen() = default;

void AChoiceScreen::Init()
{
    fChoice = -1;
    fDone = false;
}

void AChoiceScreen::SetMessage(const std::string& message)
{
    fBox.fMessage.SetText(message);
}

void AChoiceScreen::SetCallback(Callback callback, void* first, void* second)
{
    fCallback = callback;
    fFirst = first;
    fSecond = second;
}

bool AChoiceScreen::HandleEventImpl(const AFirmwareEvent& event)
{
    if (event.Type() != FunctionButton)
        return false;
    const int32_t index = event.IntValue();
    // An empty label marks a key with no answer, so a press on it is ignored and not consumed.
    if (index < kFButton1 || index > kFButton4 || FButtonLabel(static_cast<FButtonIndex>(index)).empty())
        return false;
    fChoice = index;
    End();
    return true;
}

// After delete this the object is gone, so End must be the last thing any caller does with the
// screen; HandleEventImpl returns straight after it.
void AChoiceScreen::End()
{
    Remove();
    fDone = true;
    if (fCallback != nullptr)
        fCallback(fChoice, fFirst, fSecond);
    SetCallback(nullptr, nullptr, nullptr);
    delete this;
}

void AChoiceScreen::Display(ADisplay& display)
{
    // The picture of the screen beneath stays around the box.
    ClearDirty();
    PreDraw(display);
    fBox.Draw(display);
    PostDraw(display);
}
