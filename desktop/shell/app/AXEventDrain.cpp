#include "desktop/shell/app/AXEventDrain.h"

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <X11/Xlibint.h>

#include <atomic>

namespace
{
    using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

    // Xlib's own converters of the core events, which the drain's converter wraps.
    WireToEvent sConverters[GenericEvent] = {};
    std::atomic<bool> sDrainPosted{false};

    // The first core event (KeyPress, a name JUCE's headers take back for their own class).
    constexpr int kFirstEvent = 2;

    ::Display* JuceDisplay()
    {
        auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
        return system != nullptr ? system->getDisplay() : nullptr;
    }

    // On the message thread: JUCE's handler reads the connection until Xlib's queue is empty.
    void Drain()
    {
        sDrainPosted = false;
        ::Display* display = JuceDisplay();
        if (display == nullptr)
            return;
        int queued = 0;
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            queued = juce::X11Symbols::getInstance()->xEventsQueued(display, QueuedAlready);
        }
        if (queued > 0)
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(
                juce::X11Symbols::getInstance()->xConnectionNumber(display));
    }

    // Called by Xlib, on the thread reading the connection with the display locked, for each
    // event it puts in its queue: only posts the drain, one at a time.
    Bool Converted(Display* display, XEvent* event, xEvent* wire)
    {
        const int type = wire->u.u.type & 0x7f;
        const WireToEvent convert = type < GenericEvent ? sConverters[type] : nullptr;
        const Bool queued = convert != nullptr ? convert(display, event, wire) : False;
        if (queued && !sDrainPosted.exchange(true) && !juce::MessageManager::callAsync(Drain))
            sDrainPosted = false;
        return queued;
    }
}

void AXEventDrain::Install()
{
    ::Display* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return;
    sDrainPosted = false;
    // Held so that no other thread reads an event between a converter's swap and its record.
    juce::XWindowSystemUtilities::ScopedXLock lock;
    // The core events; generic ones come by another path, and JUCE asks for none.
    for (int type = kFirstEvent; type < GenericEvent; ++type)
    {
        const WireToEvent previous = XESetWireToEvent(display, type, Converted);
        if (previous != Converted)
            sConverters[type] = previous;
    }
}
