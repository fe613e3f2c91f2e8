/*
 * Sets the defaults every new display starts from: pen at the origin, one-pixel lines, black pen
 * on navy, and white, left-aligned, bold 12-pixel Arial text.
 */
#include "firmware/lcd/display/ADisplayState.h"

ADisplayState::ADisplayState()
    : fPenPosition(0, 0),
      fLineWidth(1),
      fEraseColor(kDisplayColorNavy),
      fColor(kDisplayColorBlack),
      fTextColor(kDisplayColorWhite),
      fJustification(kJustifyLeft),
      fTextHeight(12),
      fTypeface("Arial"),
      fTextStyle(kTextStyleBold)
{
}
