#pragma once

// Index into the LCD's fixed palette of 20 opaque colours. Any other value
// draws white.
enum DisplayColors : int
{
    kDisplayColorWhite = 0,
    kDisplayColorBlack = 1,
    kDisplayColorDarkGray = 2,
    kDisplayColorPaleBlue = 3,
    kDisplayColorSkyBlue = 4,
    kDisplayColorSlateBlue = 5,
    kDisplayColorNavy = 6,
    kDisplayColorDeepBlue = 7,
    kDisplayColorMidnight = 8,
    kDisplayColorSteelBlue = 9,
    kDisplayColorInk = 10,
    kDisplayColorGreen = 11,
    kDisplayColorYellow = 12,
    kDisplayColorGold = 13,
    kDisplayColorRed = 14,
    kDisplayColorBrightGreen = 15,
    kDisplayColorCyan = 16,
    kDisplayColorGrayBlue = 17,
    kDisplayColorSilver = 18,
    kDisplayColorGray = 19
};
