#pragma once

// JUCE reads X input only from its handler for the X connection, which runs when the
// connection's socket turns readable. A request that waits for a reply anywhere else (JUCE's
// own focus check, a mouse-position or modifier-key query, a paint's completion check) reads
// whatever input has arrived into Xlib's queue, and there it waits, unseen, for the next
// input: a click on a pad stays silent until the mouse next moves. The drain notes every
// event read into the queue and has JUCE's handler take it on the message thread at once.
namespace AXEventDrain
{
    // Call on the message thread once JUCE's desktop is made; again after JUCE reopens its
    // display. Does nothing without an X display.
    void Install();
}
