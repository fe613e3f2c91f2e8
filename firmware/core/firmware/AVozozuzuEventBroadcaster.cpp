/*
 * Carries engine events from the engine's event queue into firmware broadcasts, once per
 * port-timer tick. The constructor points the queue's reader wake at APortTimer::Wake and
 * registers this object as a timer client. PortTimerFired drains the queue, and PortTimerIdle lets
 * the timer rest while the queue has no news. Drain pops a bounded number of events and passes
 * each to Dispatch, which maps its type to a broadcast message or to an error box. After that,
 * ReportOverruns prints how many events were lost since the last report, using fReportedOverruns
 * as the count already printed.
 */
#include "firmware/core/firmware/AVozozuzuEventBroadcaster.h"

#include "engine/core/facade/Core.h"
#include "engine/core/engine/EventQueue.h"
#include "base/messages/ABroadcaster.h"
#include "base/messages/AErrorMessage.h"
#include "firmware/core/firmware/AFirmware.h"
#include "base/errors/AImplementationException.h"
#include "base/messages/AIntMessage.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"

#include <exception>
#include <iostream>
#include <string>

namespace
{
    // More than a full ring per tick means the engine posts faster than it should; the rest
    // waits for the next tick rather than holding up the timer's other clients.
    constexpr int kMostEventsPerTick = 4 * D2Urod::EventQueue::kSlotCount;

    // The engine's own errors come as codes.
    std::string EngineErrorText(int32_t code)
    {
        // Codes 0 and 1 have fixed texts. Any other code is reported by number, so a code of 7
        // gives "Engine error 7.".
        switch (code)
        {
            case 0:
                return "The audio driver chosen in the preferences does not exist.";
            case 1:
                return "The audio driver could not be started. Sound is off.";
            default:
                return "Engine error " + std::to_string(code) + ".";
        }
    }

    void HandleErrorEvent(D2Urod::Event& event)
    {
        try
        {
            std::string text;
            AErrorMessage error;
            AIntMessage code;
            // The envelope is tried first as an error message with its own text, then as an
            // integer code. Any other content throws, which the catch below turns into a printed
            // line, so no box opens.
            if (event.message.GetMessage(error))
                text = error.ErrorMessage();
            else if (event.message.GetMessage(code))
                text = EngineErrorText(code.IntValue());
            else
                throw AImplementationException("Envelope did not contain requested type.");
            const std::string message = "An error has occured.\n\n" + text + "\n";
            AConfirmationScreen::Confirm(message, "", "OK", nullptr, nullptr, nullptr);
        }
        catch (...)
        {
            // Every failure, including a wrong envelope type or a failing Confirm, is printed here
            // and the event is dropped.
            std::cout << "Failed to open confirmation screen." << std::endl;
        }
    }

    // Keeps one throwing listener from ending the drain: the exception is printed and the
    // remaining events of the tick are still dispatched.
    void Broadcast(BroadcastMessageId id, const AEnvelope& envelope)
    {
        try
        {
            ABroadcaster::BroadcastMessage(id, envelope);
        }
        catch (const std::exception& e)
        {
            std::cerr << "AVozozuzuEventBroadcaster: a listener of message " << id << " failed: " << e.what()
                      << std::endl;
        }
        catch (...)
        {
            std::cerr << "AVozozuzuEventBroadcaster: a listener of message " << id << " failed." << std::endl;
        }
    }
}

AVozozuzuEventBroadcaster::AVozozuzuEventBroadcaster() : fReportedOverruns(0)
{
    // The engine's posts wake the port timer when it rests for want of news.
    Core::GetEventQueue()->set_reader_wake(&APortTimer::Wake);
    // Registers with a period of 1. Without a port timer the object is still built, but nothing
    // drives PortTimerFired.
    if (APortTimer* timer = AFirmware::PortTimerSingleton())
        timer->AddTimerClient(this, 1);
}

AVozozuzuEventBroadcaster::~AVozozuzuEventBroadcaster()
{
    // Leaving the timer first means the timer no longer holds this object once it is destroyed.
    UnhookTimer();
}

void AVozozuzuEventBroadcaster::UnhookTimer()
{
    if (APortTimer* timer = AFirmware::PortTimerSingleton())
        timer->RemoveTimerClient(this);
}

void AVozozuzuEventBroadcaster::PortTimerFired(int)
{
    Drain(*Core::GetEventQueue());
}

bool AVozozuzuEventBroadcaster::PortTimerIdle() const
{
    // Idle exactly when has_news, given the overrun count already reported, says false. The
    // engine's next post then wakes the timer through the reader wake set in the constructor.
    return !Core::GetEventQueue()->has_news(fReportedOverruns.load(std::memory_order_relaxed));
}

void AVozozuzuEventBroadcaster::Drain(D2Urod::EventQueue& queue)
{
    // Most ticks find nothing new: a look without the queue's mutex is enough then.
    if (!queue.has_news(fReportedOverruns.load(std::memory_order_relaxed)))
        return;
    // At most kMostEventsPerTick pops per tick. With a 64-slot ring that cap would be 256, and
    // anything beyond it stays queued for the next tick.
    for (int i = 0; i < kMostEventsPerTick; ++i)
    {
        D2Urod::Event event = queue.pop_event();
        // kEventNone means the queue is empty, which ends the loop before the cap is reached.
        if (event.type == D2Urod::kEventNone)
            break;
        Dispatch(event);
    }
    // Runs whether the loop ended on an empty queue or on the cap, so losses are printed on every
    // tick that had news.
    ReportOverruns(queue);
}

void AVozozuzuEventBroadcaster::Dispatch(D2Urod::Event& event)
{
    // Only four event types are forwarded; every other type reaches default and is dropped.
    switch (event.type)
    {
        case D2Urod::kEventProcessOverrun:
            Broadcast(kMsgEngineOverload, event.message);
            break;
        case D2Urod::kEventNotePlayed:
            Broadcast(kMsgEngineNotePlayed, event.message);
            break;
        // Errors are not broadcast: they open a confirmation box through HandleErrorEvent.
        case D2Urod::kEventError:
            HandleErrorEvent(event);
            break;
        case D2Urod::kEventBeat:
            Broadcast(kMsgEngineTick, event.message);
            break;
        default:
            break;
    }
}

void AVozozuzuEventBroadcaster::ReportOverruns(D2Urod::EventQueue& queue)
{
    const uint32_t overruns = queue.overrun_count();
    uint32_t reported = fReportedOverruns.load(std::memory_order_relaxed);
    // The count can only fall below what was already reported if the queue reset it. Counting from
    // zero then prints the losses since the reset: with 10 reported and a count of 3, reported
    // becomes 0 and 3 lost events are printed.
    if (overruns < reported)
        reported = 0; // the queue was emptied and its count reset
    // Stored before the equality check, so a reset is remembered even when there is nothing new to
    // print.
    fReportedOverruns.store(reported, std::memory_order_relaxed);
    if (overruns == reported)
        return;
    std::cerr << "Engine event queue overrun: " << (overruns - reported) << " event(s) lost." << std::endl;
    // The next report prints only the growth beyond this count: a count going from 5 to 8 prints
    // 3.
    fReportedOverruns.store(overruns, std::memory_order_relaxed);
}
