#pragma once

// The LED helpers of Utility: the front panel's pad and track lamps by number.
namespace Utility
{
    // Front-panel lamps through the firmware's LED registry; names no lamp carries do
    // nothing. Pads 0 to 12 are "pad<n>" (pad -1 means all thirteen). A duration above 0
    // lights for that many milliseconds, 0 or less keeps the lamp as set.
    void LightPad(int pad, bool on, int durationMs);
    void BlinkPad(int pad, bool on);
    // Track buttons: 1 to 8 "track<n>", 9 "tracks9-16" (lighting only), 10 "thru".
    void LightTrackButton(int button, bool on, int durationMs);
    void BlinkTrackButton(int button, bool on);
}
