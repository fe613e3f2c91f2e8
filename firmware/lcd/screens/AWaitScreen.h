#pragma once

#include <cstdint>
#include <string>

#include "firmware/lcd/screens/AConfirmationScreen.h"

// A message in the confirmation's box, without button labels, that ends when one given
// firmware event reaches it. While it is on top it swallows the user's input, so it locks the
// LCD while the system is busy; the exit key still leaves it, so a wait whose event never comes
// does not lock the LCD for ever.
class AWaitScreen : public AConfirmationScreen
{
public:
    // Opens a self-deleting wait screen for the event type and asks for a display refresh;
    // true when the screen was created.
    static bool Wait(const std::string& message, int eventType);
    // Opens a wait screen for TimedWaitComplete, sleeps the calling thread for the seconds
    // (limited to 1 to 10) and then posts TimedWaitComplete; answers what the post answers.
    static bool WaitTimed(const std::string& message, unsigned long seconds);
    // The seconds WaitTimed waits: 0 becomes 1, anything above 10 becomes 10.
    static unsigned long LimitSeconds(unsigned long seconds);

    AWaitScreen();
    AWaitScreen(const std::string& message, Callback callback, void* first, void* second, int eventType);
    ~AWaitScreen() override;

    // Ready for (another) use: not done, the message, no button labels, the wait event.
    void Prepare(const std::string& message, int eventType);
    void SetWaitEvent(int eventType) { fWaitEvent = eventType; }
    int32_t WaitEvent() const { return fWaitEvent; }
    void DeleteOnEnd(bool on) { fDeleteOnEnd = on; }
    bool DeletesOnEnd() const { return fDeleteOnEnd; }

    // The wait event ends the screen (taken); so does the exit key, answering no. Every other
    // event is declined.
    bool HandleEventImpl(const AFirmwareEvent& event) override;
    // Self-deleting: the confirmation's End. Otherwise removes the screen, sets done, calls
    // back and clears the callback, and the screen stays for its owner to prepare again.
    void End() override;

private:
    int32_t fWaitEvent;
    bool fDeleteOnEnd = false;
};
