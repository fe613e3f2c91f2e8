/*
 * Asks a yes/no question, or just informs, in a box drawn over the screen beneath, and reports the
 * answer through a function pointer with two opaque pointers. Confirm builds the screen on the
 * heap and shows it. HandleEventImpl or CloseForQuit then sets fOk and calls End, which runs
 * Finish and deletes the screen, so nothing may touch it once it is answered.
 */
#include "firmware/lcd/screens/AConfirmationScreen.h"

#include "firmware/core/events/AFirmwareEvent.h"
#include "firmware/lcd/display/ADisplay.h"

bool AConfirmationScreen::Confirm(const std::string& message, const std::string& f3Label,
                                  const std::string& f4Label, Callback callback, void* first, void* second)
{
    AConfirmationScreen* screen = new AConfirmationScreen();
    screen->Reset();
    screen->SetMessage(message);
    screen->SetButtonLabels(f3Label, f4Label);
    screen->SetCallback(callback, first, second);
    screen->Show();
    return true;
}

AConfirmationScreen::AConfirmationScreen()
    : fBox(this, "no message")
{
    // Allowed because HandleEventImpl reads no payload of an event it declines: it reads only a
    // FunctionButton's value, and it takes every FunctionButton.
    SetReleasesSwallowedPayloads(true);
    InitializeLook();
}

AConfirmationScreen::AConfirmationScreen(const std::string& message, const std::string& f3Label,
                                         const std::string& f4Label, Callback callback, void* first, void* second)
    : AConfirmationScreen()
{
    SetMessage(message);
    SetButtonLabels(f3Label, f4Label);
    SetCallback(callback, first, second);
}

AConfirmationScreen::~AConfirmationScreen() = default;

void AConfirmationScreen::InitializeLook()
{
    SetFButtonsLabelOnly(true);
    fBox.InitializeLook();
    SetMessage("no message");
}

void AConfirmationScreen::Reset()
{
    fDone = false;
    fOk = false;
}

void AConfirmationScreen::SetMessage(const std::string& message)
{
    fBox.fMessage.SetText(message);
}

void AConfirmationScreen::SetButtonLabels(const std::string& f3Label, const std::string& f4Label)
{
    SetFButtonLabel(std::string(), kFButton1);
    SetFButtonLabel(std::string(), kFButton2);
    SetFButtonLabel(f3Label, kFButton3);
    SetFButtonLabel(f4Label, kFButton4);
}

void AConfirmationScreen::SetCallback(Callback callback, void* first, void* second)
{
    fCallback = callback;
    fFirst = first;
    fSecond = second;
}

void AConfirmationScreen::CallCallback()
{
    if (fCallback != nullptr)
        fCallback(fOk, fFirst, fSecond);
}

void AConfirmationScreen::ClearCallbackInfo()
{
    SetCallback(nullptr, nullptr, nullptr);
}

bool AConfirmationScreen::HandleEventImpl(const AFirmwareEvent& event)
{
    bool end = false;
    switch (event.Type())
    {
        case FunctionButton:
        {
            const int32_t button = event.IntValue();
            // F4 gives ok and F3 ends with ok false; F1, F2 and the arrow identifiers 5 and 6
            // leave end false, but the event is still taken.
            fOk = button == kFButton4;
            end = fOk || button == kFButton3;
            break;
        }
        case DataButton:
            fOk = true;
            end = true;
            break;
        case Exit:
            fOk = false;
            end = true;
            break;
        default:
            return false;
    }
    // End deletes the screen, so nothing after it may read a member, and the return below reads
    // none.
    if (end)
        End();
    return true;
}

bool AConfirmationScreen::CloseForQuit()
{
    // Example: an empty F3 with "OK" on F4 ends as acknowledged, while a "Cancel" on F3 or an
    // empty F4 answers false and the box stays.
    if (!FButtonLabel(kFButton3).empty() || FButtonLabel(kFButton4).empty())
        return false;
    fOk = true;
    End();
    return true;
}

void AConfirmationScreen::Finish()
{
    // The callback runs with the box already off the stack, and clearing the callback afterwards
    // keeps a second Finish from calling it again.
    Remove();
    SetDone(true);
    CallCallback();
    ClearCallbackInfo();
}

void AConfirmationScreen::End()
{
    Finish();
    delete this;
}

void AConfirmationScreen::Display(ADisplay& display)
{
    // The picture of the screen beneath stays around the box.
    ClearDirty();
    // Dirty was cleared first, so PreDraw does not erase the display and only repaints the
    // soft-key row before the clipped box is drawn.
    PreDraw(display);
    display.SaveClipRegion();
    display.ReduceClipRegion(fBox.fOuterBox.Bounds());
    fBox.Draw(display);
    display.RestoreSavedClipRegion();
    PostDraw(display);
}
