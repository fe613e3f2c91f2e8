#pragma once

#include "firmware/core/firmware/AFirmwareEvent.h"

#include <string>

// What the models, readers and settings below the firmware object ask of it: posting events
// and opening wait screens. They reach it through this hook instead of the firmware object,
// so that a program of their own (a fuzz target, a model test) links neither the firmware,
// its LCD nor JUCE. The firmware object installs itself at construction and removes itself
// when it goes; with none installed a posted event is dropped (its payload freed) and no
// wait screen opens.
class AFirmwareServices
{
public:
    virtual ~AFirmwareServices();

    // Queues the event for the event thread; the payload belongs to the receiver from now on.
    virtual bool AddEvent(const AFirmwareEvent& event) = 0;
    // Opens a self-deleting wait screen that the event type ends; true when one opened.
    virtual bool OpenWaitScreen(const std::string& message, int eventType) = 0;

    // The one installed (the last Install that was not removed), or null.
    static AFirmwareServices* Installed();
    static void Install(AFirmwareServices* services);
    // Removes it only while it is the one installed.
    static void Uninstall(AFirmwareServices* services);

    // Through the installed one. Post answers false (payload freed) and Wait false when none is.
    static bool Post(const AFirmwareEvent& event);
    static bool Wait(const std::string& message, int eventType);
};
