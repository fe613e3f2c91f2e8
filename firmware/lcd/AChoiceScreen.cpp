/*
 * Shows a message in a framed box and waits for a function button. A press on a labelled button
 * records its index, removes the screen, calls the callback with the index and both user pointers,
 * and deletes the screen. Choose builds, initialises and shows a screen on the heap, which owns
 * itself from then on.
 */
#include "firmware/lcd/AChoiceScreen.h"

#include "firmware/core/AFirmwareEvent.h"
#include "firmware/lcd/ADisplay.h"

namespace
{
    ARect Inset(ARect r, int n)
    {
        r.Contract(n);
        return r;
    }

    ARect OuterBoxBounds(const ASize& size)
    {
        return ARect(0, 29, size.fWidth, size.fHeight - 63);
    }
}

bool AChoiceScreen::Choose(const std::string& message, const std::string labels[4], Callback callback, void* first,
                           void* second)
{
    AChoiceScreen* screen = new AChoiceScreen();
    screen->SetMessage(message);
    // labels is indexed by the button index values themselves, from kFButton1 to kFButton4.
    for (int i = kFButton1; i <= kFButton4; ++i)
        screen->SetFButtonLabel(labels[i], static_cast<FButtonIndex>(i));
    screen->SetCallback(callback, first, second);
    screen->Init();
    screen->Show();
    return true;
}

AChoiceScreen::AChoiceScreen()
    : fOuterBox(OuterBoxBounds(Size()), this, kDisplayColorMidnight),
      fInnerBox(Inset(OuterBoxBounds(Size()), 3), this, kDisplayColorSteelBlue),
      fMessage(Inset(OuterBoxBounds(Size()), 6), "no message yet", &fInnerBox)
{
    SetReleasesSwallowedPayloads(true);
    SetFButtonsLabelOnly(true);
    fOuterBox.SetHas3dLook(true);
    fInnerBox.SetHas3dLook(true);
    fInnerBox.Frame(true, 1);
    fInnerBox.SetFrameColor(kDisplayColorBlack);
    fMessage.SetTextColor(kDisplayColorSilver);
    fMessage.SetTextSizeInPixels(16);
}

AChoiceScreen::~AChoiceScreen() = default;

void AChoiceScreen::Init()
{
    fChoice = -1;
    fDone = false;
}

void AChoiceScreen::SetMessage(const std::string& message)
{
    fMessage.SetText(message);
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
    // A button with an empty label, or any other event, is not consumed, so it passes on to other
    // handlers.
    if (index < kFButton1 || index > kFButton4 || FButtonLabel(static_cast<FButtonIndex>(index)).empty())
        return false;
    fChoice = index;
    End();
    return true;
}

void AChoiceScreen::End()
{
    // The callback runs only after the screen is off the stack, and the callback is cleared before
    // delete this; nothing may touch the object once End returns.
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
    fOuterBox.Draw(display);
    fInnerBox.Draw(display);
    fMessage.Draw(display);
    PostDraw(display);
}
