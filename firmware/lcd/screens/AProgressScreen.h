#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "base/messages/AListener.h"
#include "base/messages/BroadcastMessageId.h"
#include "firmware/lcd/screens/AAlertDialog.h"
#include "firmware/lcd/widgets/AScreenGauge.h"
#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/widgets/AScreenText.h"

// The alert shown while a long task runs: a message, a "Progress" bar and, optionally, Cancel on
// F4. The work broadcasts fractions from 0 to 1 under a message id chosen by the caller; the
// screen moves its bar and ends itself when a fraction reaches 1 or the user cancels. Ending
// takes it off the screen stack, calls the caller's callback with the cancelled flag and two
// user pointers, and deletes the screen.
//
// The progress may come on the working thread while the firmware thread handles F4: the screen
// ends once, and it is deleted only after both threads are done with it.
class AProgressScreen : public AAlertDialog, public AListener
{
public:
    typedef void (*Callback)(bool cancelled, void* first, void* second);

    // Creates the screen on the heap, sets its message and callback and shows it; the caller
    // keeps no handle.
    static void Progress(const std::string& message, BroadcastMessageId progressMessage, Callback callback,
                         void* first, void* second, bool labelOnly, bool cancelAllowed);

    AProgressScreen(long progressMessage, bool labelOnly, bool cancelAllowed);
    ~AProgressScreen() override;

    void SetMessage(const std::string& message);
    void SetCallback(Callback callback, void* first, void* second);
    // Listens to the new id only.
    void SetProgressMessageId(long id);
    // Moves the bar; a fraction of 1 or more ends the screen (not cancelled).
    void SetProgressBar(float fraction);
    // Takes the screen off the stack, calls the callback and deletes the screen; a second end,
    // from whichever thread, does nothing.
    void End(bool cancelled);
    // F4 ends the screen as cancelled when Cancel is allowed; other buttons do nothing.
    void HandleFunctionButtonEvent(AScreen::FButtonIndex button);

    // Function buttons go to HandleFunctionButtonEvent (taken); other events are declined.
    bool HandleEventImpl(const AFirmwareEvent& event) override;
    // A progress message with the id: the bar moves (and may end the screen), and the LCD is
    // asked to repaint. An envelope without an AFloatMessage throws AImplementationException.
    void ListenerMessage(const MessageInfo& info) override;
    void Display(ADisplay& display) override;

    const std::string& Message() const { return fMessage.Text(); }
    float Value() const { return fBar.FloatValue(); }
    long ProgressMessageId() const { return fProgressMessage.load(); }
    bool CancelAllowed() const { return fCancelAllowed; }

    const AScreenRect& MessageBand() const { return fMessageBand; }
    const AScreenText& MessageText() const { return fMessage; }
    const AScreenRect& ProgressBand() const { return fProgressBand; }
    const AScreenText& ProgressLabel() const { return fProgressLabel; }
    const AScreenGauge& Bar() const { return fBar; }

private:
    Callback fCallback = nullptr;
    void* fFirst = nullptr;
    void* fSecond = nullptr;
    std::atomic<long> fProgressMessage;
    AScreenRect fMessageBand;
    AScreenText fMessage;
    AScreenRect fProgressBand;
    AScreenText fProgressLabel;
    AScreenGauge fBar;
    bool fCancelAllowed;
    std::atomic<bool> fEnding{false};
};
