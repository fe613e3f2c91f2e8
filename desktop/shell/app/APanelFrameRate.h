#pragma once

// JUCE paints a Linux window from a timer at its display's refresh rate (100 Hz when the
// display names none, as a virtual one does), and that timer runs for as long as the window
// is open, drawn or not: two threads wake at every frame. The panel asks for no more frames
// than its LCD and lights need, so an idle window costs next to nothing.
namespace APanelFrameRate
{
    // Frames a second the panel is painted at, at most.
    constexpr double kMaxHz = 30.0;

    // Lowers every known display's refresh rate to kMaxHz (an unknown rate counts as higher).
    // Call on the message thread before a window opens; a window takes the rate of its
    // display when it is placed.
    void Cap(double maxHz = kMaxHz);
}
