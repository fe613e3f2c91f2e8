#pragma once

// Placement of text in its rectangle: the flags of juce::Justification,
// handed to JUCE unchanged. Combinations add the flags (e.g. DisplayJustify(36)).
enum DisplayJustify : int
{
    kJustifyLeft = 1,
    kJustifyRight = 2,
    kJustifyHorizontallyCentred = 4,
    kJustifyTop = 8,
    kJustifyBottom = 16,
    kJustifyVerticallyCentred = 32,

    kJustifyTopLeft = 9,
    kJustifyCentredTop = 12,
    kJustifyBottomRight = 18,
    kJustifyCentredLeft = 33,
    kJustifyCentredRight = 34,
    kJustifyCentred = 36
};
