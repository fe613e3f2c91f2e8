#pragma once

#include "firmware/core/AListener.h"
#include "firmware/core/BroadcastMessageId.h"

#include <string>

// The dialog shown while a long task runs: a message and a progress bar following the
// fractions broadcast under a message id chosen by the caller, optionally with Cancel on F4.
// It ends itself when a fraction reaches 1 or the user cancels, calls the caller's callback
// with the cancelled flag and two user pointers, and deletes itself.
// (So far the dialog keeps its state and ends as described; drawing on the LCD comes with the
// screen stack.)
class AProgressScreen : public AListener
{
public:
    typedef void (*Callback)(bool cancelled, void* a, void* b);

    // Creates the dialog on the heap and shows it; the caller keeps no handle.
    static void Progress(const std::string& message, BroadcastMessageId progressMessage, Callback callback,
                         void* a, void* b, bool labelOnly, bool cancelAllowed);

    AProgressScreen(long progressMessage, bool labelOnly, bool cancelAllowed);
    ~AProgressScreen() override;

    void SetMessage(const std::string& message);
    void SetCallback(Callback callback, void* a, void* b);
    void SetProgressMessageId(long id);
    // Moves the bar; a fraction of 1 or more ends the dialog.
    void SetProgressBar(float fraction);
    // Leaves the screen, calls the callback and deletes the dialog.
    void End(bool cancelled);
    // F4 (index 3) ends the dialog as cancelled when Cancel is allowed.
    void HandleFunctionButtonEvent(int button);

    void ListenerMessage(const MessageInfo& info) override;

    const std::string& Message() const { return fMessage; }
    float Value() const { return fValue; }

private:
    Callback fCallback;
    void* fUser1;
    void* fUser2;
    long fProgressMessage;
    std::string fMessage;
    float fValue;
    bool fLabelOnly;
    bool fCancelAllowed;
};
