#pragma once

#include <string>

#include "firmware/lcd/screens/AModalDialog.h"
#include "firmware/lcd/screens/AMessageBox.h"

// A question with up to four answers, one on each soft key F1 to F4, in the box of the
// confirmation screen. Opened with Choose, it lives on the heap and, once a labelled soft key is
// pressed, removes itself, reports the key's index (0 to 3) to the callback and deletes itself.
// Keys with an empty label, the arrows, Exit and the data button do nothing. A plain modal
// dialog: an alert opened meanwhile goes above it.
class AChoiceScreen : public AModalDialog
{
public:
    typedef void (*Callback)(int choice, void* first, void* second);

    // Creates a choice screen on the heap with the message and the labels of F1 to F4 (an empty
    // label offers no answer on that key) and shows it; true.
    static bool Choose(const std::string& message, const std::string labels[4], Callback callback, void* first,
                       void* second);

    AChoiceScreen();
    ~AChoiceScreen() override;

    // Choice -1, not done.
    void Init();
    void SetMessage(const std::string& message);
    void SetCallback(Callback callback, void* first, void* second);
    int Choice() const { return fChoice; }
    bool Done() const { return fDone; }
    const std::string& Message() const { return fBox.fMessage.Text(); }

    bool HandleEventImpl(const AFirmwareEvent& event) override;
    // Removes the screen, sets done, calls back with the choice, clears the callback and
    // deletes the screen.
    void End();
    void Display(ADisplay& display) override;

    const AScreenRect& OuterBox() const { return fBox.fOuterBox; }
    const AScreenRect& InnerBox() const { return fBox.fInnerBox; }
    const AScreenMultilineText& MessageText() const { return fBox.fMessage; }

private:
    Callback fCallback = nullptr;
    void* fFirst = nullptr;
    void* fSecond = nullptr;
    int fChoice = -1;
    bool fDone = false;
    AMessageBox fBox;
};
