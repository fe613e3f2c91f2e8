#pragma once

// Text style: the style flags of juce::Font, handed to JUCE unchanged.
enum DisplayTextStyles : int
{
    kTextStylePlain = 0,
    kTextStyleBold = 1,
    kTextStyleItalic = 2,
    kTextStyleUnderlined = 4
};
