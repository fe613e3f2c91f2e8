#pragma once

#include "firmware/lcd/screens/AMessageBox.h"
#include "firmware/lcd/screens/AModalDialog.h"

#include <string>

// The question before a track's data is deleted, with three answers: F2 the control events,
// F3 the notes, F4 everything; F1 cancels. Opened with Confirm, it lives on the heap and, on
// any soft key, removes itself, reports which answer was clicked and deletes itself. Exit and
// the data button do nothing.
class AConfirmDeleteTrackDataScreen : public AModalDialog
{
public:
    typedef void (*Callback)(bool control, bool notes, bool all, void* first, void* second);

    // Creates the dialog on the heap with its question and keys and shows it; true when it
    // was created.
    static bool Confirm(Callback callback, void* first, void* second);

    AConfirmDeleteTrackDataScreen();
    ~AConfirmDeleteTrackDataScreen() override;

    // Nothing clicked, not done.
    void Init();
    void SetMessage(const std::string& message);
    void SetCallback(Callback callback, void* first, void* second);
    bool ControlClicked() const { return fControlClicked; }
    bool NotesClicked() const { return fNotesClicked; }
    bool AllClicked() const { return fAllClicked; }
    bool Done() const { return fDone; }
    const std::string& Message() const { return fBox.fMessage.Text(); }

    bool HandleEventImpl(const AFirmwareEvent& event) override;
    // Removes the dialog, sets done, calls back with the answers, clears the callback and
    // deletes the dialog.
    void End();
    void Display(ADisplay& display) override;

    const AScreenRect& OuterBox() const { return fBox.fOuterBox; }
    const AScreenRect& InnerBox() const { return fBox.fInnerBox; }
    const AScreenMultilineText& MessageText() const { return fBox.fMessage; }

private:
    Callback fCallback = nullptr;
    void* fFirst = nullptr;
    void* fSecond = nullptr;
    bool fControlClicked = false;
    bool fNotesClicked = false;
    bool fAllClicked = false;
    bool fDone = false;
    AMessageBox fBox;
};
