#include "desktop/shell/app/APanelFrameRate.h"

#include <juce_gui_basics/juce_gui_basics.h>

void APanelFrameRate::Cap(double maxHz)
{
    // The display list is owned by the desktop and only read through a const reference; its
    // entries are plain values the window looks up when it is placed.
    auto& displays = const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays());
    for (auto& display : displays.displays)
    {
        const double hz = display.verticalFrequencyHz.value_or(0.0);
        if (hz <= 0.0 || hz > maxHz)
            display.verticalFrequencyHz = maxHz;
    }
}
