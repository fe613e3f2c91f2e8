/*
 * Asks before a track's data is deleted and hands the answer to a plain function callback with two
 * opaque pointers. Confirm builds the dialog on the heap, sets its text, keys and callback, clears
 * its answers with Init and shows it. Any function button ends it. HandleEventImpl records which
 * key was pressed, and End then removes the screen, calls back and deletes the object.
 */
#include "firmware/modes/pattern/screens/AConfirmDeleteTrackDataScreen.h"

#include "firmware/core/events/AFirmwareEvent.h"
#include "firmware/lcd/display/ADisplay.h"

// Always returns true. From here the dialog deletes itself in End, so the caller must not keep a
// pointer to it.
bool AConfirmDeleteTrackDataScreen::Confirm(Callback callback, void* first, void* second)
{
    auto* screen = new AConfirmDeleteTrackDataScreen();
    screen->SetMessage("Are you sure you want to delete the track data?");
    screen->SetFButtonLabel("Cancel", kFButton1);
    screen->SetFButtonLabel("Control", kFButton2);
    screen->SetFButtonLabel("Notes", kFButton3);
    screen->SetFButtonLabel("All", kFButton4);
    screen->SetCallback(callback, first, second);
    screen->Init();
    screen->Show();
    return true;
}

AConfirmDeleteTrackDataScreen::AConfirmDeleteTrackDataScreen()
    : fBox(this, "no message yet")
{
    SetReleasesSwallowedPayloads(true);
    SetFButtonsLabelOnly(true);
    fBox.InitializeLook();
}

AConfirmDeleteTrackDataScreen::~AConfirmDeleteTrackDataScreen() = default;

void AConfirmDeleteTrackDataScreen::Init()
{
    fControlClicked = false;
    fNotesClicked = false;
    fAllClicked = false;
    fDone = false;
}

void AConfirmDeleteTrackDataScreen::SetMessage(const std::string& message)
{
    fBox.fMessage.SetText(message);
}

void AConfirmDeleteTrackDataScreen::SetCallback(Callback callback, void* first, void* second)
{
    fCallback = callback;
    fFirst = first;
    fSecond = second;
}

bool AConfirmDeleteTrackDataScreen::HandleEventImpl(const AFirmwareEvent& event)
{
    // Only function buttons are handled. Any function button ends the dialog, even one outside F1
    // to F4, which leaves the answers as they are.
    if (event.Type() != FunctionButton)
        return false;
    switch (event.IntValue())
    {
        case kFButton1:
            // F1 clears all three answers, so a cancel reports false, false, false.
            fControlClicked = false;
            fNotesClicked = false;
            fAllClicked = false;
            break;
        case kFButton2:
            fControlClicked = true;
            break;
        case kFButton3:
            fNotesClicked = true;
            break;
        case kFButton4:
            fAllClicked = true;
            break;
        default:
            break;
    }
    End();
    return true;
}

void AConfirmDeleteTrackDataScreen::End()
{
    Remove();
    fDone = true;
    // The callback and its pointers are copied out and the member is cleared before the call. The
    // callback is therefore no longer stored while it runs, and the copies stay usable until the
    // call returns.
    const Callback callback = fCallback;
    void* first = fFirst;
    void* second = fSecond;
    SetCallback(nullptr, nullptr, nullptr);
    if (callback != nullptr)
        callback(fControlClicked, fNotesClicked, fAllClicked, first, second);
    // After this nothing may touch the object. HandleEventImpl returns straight after End for that
    // reason.
    delete this;
}

void AConfirmDeleteTrackDataScreen::Display(ADisplay& display)
{
    // The picture of the screen beneath stays around the box.
    ClearDirty();
    PreDraw(display);
    fBox.Draw(display);
    PostDraw(display);
}
