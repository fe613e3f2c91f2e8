#include "firmware/leds/UtilityLeds.h"

#include "firmware/core/firmware/AFirmware.h"
#include "firmware/leds/ALedManager.h"

#include <string>

namespace Utility
{
namespace
{
    const int kPadCount = 13;

    std::string PadLedName(int pad)
    {
        return "pad" + std::to_string(pad);
    }

    std::string TrackLedName(int button, bool lighting)
    {
        if (button == 10)
            return "thru";
        if (button == 9 && lighting)
            return "tracks9-16";
        return "track" + std::to_string(button);
    }
}

void LightPad(int pad, bool on, int durationMs)
{
    ALedManager* leds = AFirmware::LedManagerSingleton();
    if (leds == nullptr)
        return;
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
    ALedManager* leds = AFirmware::LedManagerSingleton();
    if (leds == nullptr)
        return;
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
    if (ALedManager* leds = AFirmware::LedManagerSingleton())
        leds->LightLed(TrackLedName(button, true).c_str(), on, durationMs);
}

void BlinkTrackButton(int button, bool on)
{
    if (ALedManager* leds = AFirmware::LedManagerSingleton())
        leds->BlinkLed(TrackLedName(button, false).c_str(), on);
}
}
