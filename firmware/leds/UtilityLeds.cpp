/*
 * Turns pad and track numbers into LED names and hands them to the installed LED registry. Each
 * call does nothing when no registry is installed.
 */
#include "firmware/leds/UtilityLeds.h"

#include "firmware/leds/ALedManager.h"

#include <string>

namespace Utility
{
namespace
{
    // Pads are numbered 0 to 12.
    const int kPadCount = 13;

    std::string PadLedName(int pad)
    {
        return "pad" + std::to_string(pad);
    }

    std::string TrackLedName(int button, bool lighting)
    {
        // Button 9 maps to "tracks9-16" only when lighting; blinking button 9 uses "track9".
        if (button == 10)
            return "thru";
        if (button == 9 && lighting)
            return "tracks9-16";
        return "track" + std::to_string(button);
    }
}

void LightPad(int pad, bool on, int durationMs)
{
    ALedManager* leds = ALedManager::Installed();
    if (leds == nullptr)
        return;
    // Any negative pad lights all of pad0 through pad12. For example, LightPad(-1, true, 0) makes
    // thirteen LightLed calls.
    if (pad < 0)
    {
        for (int i = 0; i < kPadCount; ++i)
            leds->LightLed(PadLedName(i).c_str(), on, durationMs);
        return;
    }
    leds->LightLed(PadLedName(pad).c_str(), on, durationMs);
}

void BlinkPad(int pad, bool on)
{
    ALedManager* leds = ALedManager::Installed();
    if (leds == nullptr)
        return;
    // Any negative pad blinks or stops all thirteen pads.
    if (pad < 0)
    {
        for (int i = 0; i < kPadCount; ++i)
            leds->BlinkLed(PadLedName(i).c_str(), on);
        return;
    }
    leds->BlinkLed(PadLedName(pad).c_str(), on);
}

void LightTrackButton(int button, bool on, int durationMs)
{
    if (ALedManager* leds = ALedManager::Installed())
        leds->LightLed(TrackLedName(button, true).c_str(), on, durationMs);
}

void BlinkTrackButton(int button, bool on)
{
    if (ALedManager* leds = ALedManager::Installed())
        leds->BlinkLed(TrackLedName(button, false).c_str(), on);
}
}
