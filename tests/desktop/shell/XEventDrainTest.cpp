#include "desktop/shell/app/AXEventDrain.h"

#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ToolkitErrors.h"

#include <poll.h>

namespace
{
    // A window that counts the clicks it is sent.
    class ClickCounter : public juce::Component
    {
    public:
        void paint(juce::Graphics& g) override
        {
            g.fillAll(juce::Colours::black);
            fPainted = true;
        }
        void mouseDown(const juce::MouseEvent&) override { ++fClicks; }
        bool fPainted = false;
        int fClicks = 0;
    };

    void PumpFor(int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
    }

    // Clicks a window from a connection of its own, as another client's input arrives: the
    // press and release wait in the program's socket.
    bool SendClick(::Window window)
    {
        Display* other = XOpenDisplay(nullptr);
        if (other == nullptr)
            return false;
        for (const int type : {ButtonPress, ButtonRelease})
        {
            XEvent event{};
            event.xbutton.type = type;
            event.xbutton.window = window;
            event.xbutton.root = DefaultRootWindow(other);
            event.xbutton.x = event.xbutton.y = 10;
            event.xbutton.button = Button1;
            event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
            event.xbutton.same_screen = True;
            XSendEvent(other, window, False, NoEventMask, &event);
        }
        XSync(other, False);
        XCloseDisplay(other);
        return true;
    }

    bool ArrivesWithin(::Display* display, int ms)
    {
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        return poll(&connection, 1, ms) == 1;
    }
}

// A click that a round trip outside JUCE's connection handler read into Xlib's queue (here a
// mouse-position query, as JUCE's own timers make) still reaches its window. Without the drain
// it would wait for the next event on the connection (checked by hand: it waits out the pump).
TEST(XEventDrain, InputReadByARoundTripElsewhereStillReachesItsWindow)
{
    TestSupport::KeepXErrorsFromEndingTheProcess();
    juce::ScopedJuceInitialiser_GUI gui;
    AXEventDrain::Install();
    ClickCounter window;
    window.setBounds(40, 40, 120, 80);
    window.addToDesktop(0);
    window.setVisible(true);
    for (int i = 0; i < 400 && !window.fPainted; ++i)
        PumpFor(10);
    PumpFor(200);
    ASSERT_TRUE(window.fPainted);

    auto* peer = window.getPeer();
    ASSERT_NE(nullptr, peer);
    ::Display* display = juce::XWindowSystem::getInstance()->getDisplay();
    ASSERT_TRUE(SendClick(reinterpret_cast<::Window>(peer->getNativeHandle())));
    ASSERT_TRUE(ArrivesWithin(display, 2000));
    // A reply read now takes the click into Xlib's queue and leaves the socket empty.
    juce::Desktop::getMousePosition();
    ASSERT_GT(XEventsQueued(display, QueuedAlready), 0);

    for (int i = 0; i < 500 && window.fClicks == 0; ++i)
        PumpFor(10);
    EXPECT_EQ(1, window.fClicks);
    window.removeFromDesktop();
}
