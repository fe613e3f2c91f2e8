#pragma once

#include "firmware/core/events/AFirmwareEventHandler.h"
#include "firmware/lcd/screens/AScreen.h"

class AFirmwareEvent;

// A screen that is its own event handler. Shown, it stands on the firmware's screen stack as
// (this screen, this handler) in the modal plane; while it is the topmost entry it is offered
// every queued event the firmware's mode keys did not take and every realtime event before any
// mode below it. The concrete dialog gets the first look (HandleEventImpl); clicks on LCD
// widgets with an identifier of 0 or more become FunctionButton events; EffectMode,
// SongDataLoadComplete, KitDataLoadComplete and RestoreState pass to the entries below, and
// everything else is swallowed.
//
// A dialog is removed from the stack before it is deleted. A dialog that removes and deletes
// itself while handling an event answers true, and nothing touches it afterwards.
class AModalDialog : public AScreen, public AFirmwareEventHandler
{
public:
    AModalDialog();
    // Destroys the handler part, then the screen part; does not touch the screen stack.
    ~AModalDialog() override;

    // The queued-event rule above; true when the event is taken.
    bool HandleEvent(const AFirmwareEvent& event) override;
    // Takes every realtime event and releases the payload of the realtime copy it takes.
    bool HandleRealtimeEvent(const AFirmwareEvent& event) override;
    // Pushes (this, this) on the firmware's screen stack and answers the push's result.
    virtual bool Show();
    // The concrete dialog's own handling, also of the FunctionButton events made from clicks.
    virtual bool HandleEventImpl(const AFirmwareEvent& event) = 0;
    // A MouseDown on an identifier of 0 or more becomes a FunctionButton event handed to
    // HandleEvent (true); a negative identifier, kNoIdentifier among them, answers false.
    virtual bool HandleMouseDown(const AFirmwareEvent& event);

    // The program quits while this dialog is on top: a dialog that only informs closes as when
    // acknowledged and answers true (it may be deleted then); one that asks answers false and
    // stays for the user's answer.
    virtual bool CloseForQuit() { return false; }

    // Takes this screen off the firmware's screen stack.
    void Remove();
    // For a MouseDown, HandleMouseDown; otherwise false.
    bool FirstChanceHandleEvent(const AFirmwareEvent& event);

protected:
    // Whether the payload of a queued event that this dialog swallows without reading it is
    // released. Only for dialogs whose HandleEventImpl never reads a payload it then declines.
    void SetReleasesSwallowedPayloads(bool on) { fReleasesSwallowedPayloads = on; }

private:
    bool fReleasesSwallowedPayloads = false;
};
