#pragma once

#include <string>

#include "firmware/lcd/widgets/AImageWidget.h"
#include "firmware/lcd/widgets/AScreenText.h"
#include "firmware/lcd/widgets/AScreenWidget.h"

// One of the device's pads in small: a coloured block with a triangular pointer tab on its top
// (or bottom) edge, the pad number in its corner, the icon of the pad's instrument group and,
// when asked, the pad's note letter.
class AMiniPad : public AScreenWidget
{
public:
    AMiniPad(const ARect& bounds, int padNumber, bool pointerAtBottom, AScreenWidget* parent);
    ~AMiniPad() override;

    // Shows the number; pads 0 to 12 also get their note letter.
    void SetPadNumber(int padNumber);
    // The group's icon name, e.g. "kicks".
    void SetGroup(const std::string& imageName);
    // The pad's fill colour; shown at the pad's next full redraw.
    void SetColor(DisplayColors color);
    // Shown at the pad's next full redraw.
    void SetDrawNoteLetter(bool draw) { fDrawNoteLetter = draw; }

    DisplayColors PadColor() const { return fColor; }
    bool DrawsNoteLetter() const { return fDrawNoteLetter; }
    const AScreenText& NumberText() const { return fNumberText; }
    const AScreenText& NoteText() const { return fNoteText; }
    const AImageWidget& GroupImage() const { return fGroupImage; }
    ARect BlockBounds() const;
    ARect TabBounds() const;

    void Draw(ADisplay& display) override;

private:
    AScreenText fNumberText;
    AScreenText fNoteText;
    bool fDrawNoteLetter = false;
    bool fPointerAtBottom;
    AImageWidget fGroupImage;
    DisplayColors fColor = kDisplayColorDeepBlue;
};
