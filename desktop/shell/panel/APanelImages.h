#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The panel's embedded pictures, decoded once through the GUI toolkit's image cache, and the
// plain drawing every control falls back to when a picture is missing or cannot be decoded.
class APanelImages
{
public:
    // The embedded picture named like "pad0_off" (the file name without ".png"); an invalid
    // image when there is none or it does not decode.
    static juce::Image Get(const char* name);

    // A plain key: a dark rounded face, a lamp stripe when lit, the label centred.
    static void DrawPlainKey(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& label, bool lit,
                             bool down);
    // True when the picture's pixel at (x, y) is not fully transparent; a point outside the
    // picture is transparent. An invalid picture takes every point.
    static bool HitsOpaquePixel(const juce::Image& image, int x, int y);
    // Gives a plain image button its three pictures the panel's way (not resized to the images,
    // rescaled keeping proportions, full opacity, no overlay colour, whole rectangle clickable).
    static void SetButtonImages(juce::ImageButton& button, const juce::Image& normal, const juce::Image& over,
                                const juce::Image& down);
};
