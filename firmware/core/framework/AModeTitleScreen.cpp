/*
 * Draws a mode's title as a single centred text widget, which keeps the only copy of the title, so
 * Title returns a reference into the widget.
 */
#include "firmware/core/framework/AModeTitleScreen.h"

AModeTitleScreen::AModeTitleScreen(const std::string& title)
    : fTitle(ARect(0, 80, 500, 40), title, kJustifyCentred, this)
{
    fTitle.SetTextSizeInPixels(28);
}

AModeTitleScreen::~AModeTitleScreen() = default;

void AModeTitleScreen::SetTitle(const std::string& title)
{
    fTitle.SetText(title);
}

const std::string& AModeTitleScreen::Title() const
{
    return fTitle.Text();
}

void AModeTitleScreen::Display(ADisplay& display)
{
    // The widget is painted between the base screen's PreDraw and PostDraw.
    PreDraw(display);
    fTitle.Draw(display);
    PostDraw(display);
}
