// The firmware object's shutdown: every mode leaves (with its save prompts), then the event
// thread ends and the application is asked to quit.

#include "firmware/core/firmware/AFirmware.h"

#include "firmware/core/firmware/AFirmwareParts.h"
#include "firmware/core/firmware/AFirmwareShutdownEventAction.h"

#include <juce_events/juce_events.h>

#include <exception>
#include <iostream>

void AFirmware::Shutdown(bool force, int)
{
    if (fQuitting.load())
        return;
    // The modes live on the event thread: while it runs, the shutdown is carried out there,
    // after the events queued before the request.
    if (EventThreadRunning() && !OnEventThread())
    {
        AddEvent(AFirmwareEvent(ForceShutdown, nullptr, force ? 1 : 0, nullptr, kNoModifiers));
        return;
    }
    if (OnEventThread())
    {
        FinishShutdown(force); // the event loop reports what a mode throws
        return;
    }
    // Called by the application: nothing a mode throws may leave into its quit handler.
    try
    {
        FinishShutdown(force);
    }
    catch (const std::exception& e)
    {
        std::cerr << "Firmware::Shutdown caught exception: " << std::endl << "\t" << e.what() << std::endl;
    }
    catch (...)
    {
        std::cerr << "Firmware::Shutdown: unknown exception." << std::endl;
    }
}

void AFirmware::FinishShutdown(bool force)
{
    if (fQuitting.load())
        return;
    // Without an event thread nothing could answer a prompt: the modes leave without asking.
    if (HandleShutdown(force || !EventThreadRunning()))
    {
        ForceRedraw(false);
        return;
    }
    if (EventThreadRunning())
    {
        // Nothing more happens until the loop ends.
        fQuitting.store(true);
        ExitEventHandlingThread();
        WaitForEventThread(); // not on the event thread itself: its loop ends after this event
    }
    RequestQuit();
}

bool AFirmware::HandleShutdown(bool force)
{
    if (!fSettingsWritten.load())
        fParts->WriteFirmwareSettings(*this);

    // A dialog on top may still call back into its mode: the user answers it first, and the
    // shutdown goes on once it is gone.
    if (!force && DialogOnTop())
    {
        fShutdownWaitsForDialog.store(true);
        return true;
    }

    bool pending = false;
    for (AModeController* controller = TopmostModeController(); controller != nullptr;
         controller = TopmostModeController())
    {
        // Refused, or still leaving behind its prompt.
        if (!controller->Active() || !controller->Deactivate(force) || TopmostModeController() == controller)
        {
            pending = true;
            break;
        }
        if (!force && DialogOnTop())
        {
            // The mode left at once, but a child of it still asks behind its prompt.
            fShutdownWaitsForDialog.store(true);
            pending = true;
            break;
        }
    }
    if (pending && !fShutdownActionWaiting.exchange(true))
        fEventActions.AddAction(new AFirmwareShutdownEventAction);
    return pending;
}

void AFirmware::ResumeShutdownAfterDialog()
{
    if (!fShutdownWaitsForDialog.load() || DialogOnTop())
        return;
    fShutdownWaitsForDialog.store(false);
    FinishShutdown(false);
}

void AFirmware::RequestQuit()
{
    if (juce::JUCEApplicationBase::getInstance() != nullptr)
        juce::JUCEApplicationBase::quit();
}

void AFirmware::CancelShutdown()
{
    fShutdownWaitsForDialog.store(false);
    fSettingsWritten.store(false);
    // The action already waiting for a ModeDeactivate is let go without effect.
    if (fShutdownActionWaiting.exchange(false))
        ++fCancelledShutdownActions;
}

bool AFirmware::TakeCancelledShutdownAction()
{
    int cancelled = fCancelledShutdownActions.load();
    while (cancelled > 0)
    {
        if (fCancelledShutdownActions.compare_exchange_weak(cancelled, cancelled - 1))
            return true;
    }
    return false;
}
