#pragma once

#include <string>

#include "firmware/lcd/display/APoint.h"
#include "firmware/lcd/display/DisplayColors.h"
#include "firmware/lcd/display/DisplayJustify.h"
#include "firmware/lcd/display/DisplayTextStyles.h"

// The drawing state of an ADisplay: pen, colours, line width and text settings.
// A plain value; widgets save a copy before drawing and put it back afterwards.
class ADisplayState
{
public:
    ADisplayState();

    APoint fPenPosition;
    int fLineWidth;
    DisplayColors fEraseColor;
    DisplayColors fColor;
    DisplayColors fTextColor;
    DisplayJustify fJustification;
    int fTextHeight;
    std::string fTypeface;
    DisplayTextStyles fTextStyle;
};
