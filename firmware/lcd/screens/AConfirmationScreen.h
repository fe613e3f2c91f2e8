#pragma once

#include <string>

#include "firmware/lcd/screens/AAlertDialog.h"
#include "firmware/lcd/screens/AMessageBox.h"

// The system's message box: a boxed message over the current screen, the negative answer on F3
// and the positive one on F4, and a callback that receives the answer. Opened with Confirm, it
// lives on the heap and removes, calls back and deletes itself once answered. With an empty F3
// label, "OK" on F4 and no callback it is an information box. The data button confirms and the
// exit key cancels.
class AConfirmationScreen : public AAlertDialog
{
public:
    typedef void (*Callback)(bool ok, void* first, void* second);

    // Creates a confirmation on the heap, sets it up and shows it; true.
    static bool Confirm(const std::string& message, const std::string& f3Label, const std::string& f4Label,
                        Callback callback, void* first, void* second);

    AConfirmationScreen();
    // Built with the message, the two labels and the callback with its pointers.
    AConfirmationScreen(const std::string& message, const std::string& f3Label, const std::string& f4Label,
                        Callback callback, void* first, void* second);
    ~AConfirmationScreen() override;

    void InitializeLook();
    // Clears the done and OK flags.
    void Reset();
    void SetMessage(const std::string& message);
    // F1 and F2 empty, F3 and F4 as given.
    void SetButtonLabels(const std::string& f3Label, const std::string& f4Label);
    void SetCallback(Callback callback, void* first, void* second);
    // Calls the callback, when there is one, with the OK flag and the two pointers.
    void CallCallback();
    void ClearCallbackInfo();
    void SetDone(bool done) { fDone = done; }
    bool Done() const { return fDone; }
    bool OkClicked() const { return fOk; }
    const std::string& Message() const { return fBox.fMessage.Text(); }

    // F4 and the data button answer yes, F3 and Exit answer no; F1, F2 and the arrows are
    // taken without effect. Any other event is declined.
    bool HandleEventImpl(const AFirmwareEvent& event) override;
    // Removes the screen, sets done, calls back, clears the callback and deletes the screen.
    virtual void End();
    // An information box (one answer, on F4) ends as its OK ends it; a question stays.
    bool CloseForQuit() override;
    // The box and the message over the picture of the screen beneath, clipped to the box.
    void Display(ADisplay& display) override;

    const AScreenRect& OuterBox() const { return fBox.fOuterBox; }
    const AScreenRect& InnerBox() const { return fBox.fInnerBox; }
    const AScreenMultilineText& MessageText() const { return fBox.fMessage; }

protected:
    // End without the delete: removes the screen, sets done, calls back, clears the callback.
    void Finish();

private:
    Callback fCallback = nullptr;
    void* fFirst = nullptr;
    void* fSecond = nullptr;
    bool fOk = false;
    bool fDone = false;
    AMessageBox fBox;
};
