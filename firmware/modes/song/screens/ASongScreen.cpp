/*
 * Gives every song screen a header the width of the screen, and a name selection that does
 * nothing.
 */
#include "firmware/modes/song/screens/ASongScreen.h"

ASongScreen::ASongScreen() : AScreenHeaderMixin(Size().fWidth, this)
{
}

ASongScreen::~ASongScreen() = default;

bool ASongScreen::SelectSongName(unsigned long, bool select)
{
    return select;
}
