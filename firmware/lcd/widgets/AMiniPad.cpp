/*
 * Draws a miniature pad from fixed geometry. A 7-pixel tab strip at the top or bottom holds a
 * triangular pointer, and the rest of the bounds is the coloured block that carries the number,
 * the group icon and, when asked, the note letter. The helpers place the parts once in the
 * constructor from the bounds and the pointer side. BlockBounds and TabBounds recompute the two
 * areas from the current bounds at each drawing.
 */
#include "firmware/lcd/widgets/AMiniPad.h"

#include "firmware/lcd/display/ADisplay.h"

namespace
{
    // Note letters of pads 0 to 12: one octave, the last pad an octave above the first.
    const char* const kNoteLetters[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B", "C"};

    constexpr int kTabHeight = 7;

    ARect NumberBounds(const ARect& pad, bool pointerAtBottom)
    {
        // The number sits in the block's top-left corner: two pixels down when the block starts at
        // the top, and just under the tab otherwise.
        return ARect(pad.Left(), pointerAtBottom ? pad.Top() + 2 : pad.Top() + kTabHeight, 20, 10);
    }

    ARect NoteBounds(const ARect& pad, bool pointerAtBottom)
    {
        return ARect(pad.Left(), pointerAtBottom ? pad.Bottom() - 17 : pad.Bottom() - 12, pad.Width(), 10);
    }

    ARect GroupImageBounds(const ARect& pad, bool pointerAtBottom)
    {
        // The 29 x 22 icon starts two pixels right of the pad's edge and two pixels below the
        // number.
        return ARect(pad.Left() + 2, NumberBounds(pad, pointerAtBottom).Bottom() + 2, 29, 22);
    }
}

AMiniPad::AMiniPad(const ARect& bounds, int padNumber, bool pointerAtBottom, AScreenWidget* parent)
    : AScreenWidget(bounds, parent, kDisplayColorNavy, kDisplayColorBlack, kDisplayColorWhite),
      fNumberText(NumberBounds(bounds, pointerAtBottom), "0", this),
      fNoteText(NoteBounds(bounds, pointerAtBottom), "0", kJustifyRight, this),
      fPointerAtBottom(pointerAtBottom),
      fGroupImage(GroupImageBounds(bounds, pointerAtBottom), "piano", this)
{
    fNumberText.SetTextSizeInPixels(10);
    fNumberText.SetTextColor(kDisplayColorGray);
    fNumberText.SetErase(true);
    fNumberText.SetEraseColor(kDisplayColorDeepBlue);
    SetPadNumber(padNumber);
    fNoteText.SetJustification(kJustifyRight);
    fNoteText.SetTextSizeInPixels(10);
    fNoteText.SetTextColor(kDisplayColorGray);
}

AMiniPad::~AMiniPad() = default;

ARect AMiniPad::BlockBounds() const
{
    const ARect& pad = Bounds();
    // The block is the pad less the tab strip on the pointer's side.
    return ARect(pad.Left(), fPointerAtBottom ? pad.Top() : pad.Top() + kTabHeight, pad.Width(),
                 pad.Height() - kTabHeight);
}

ARect AMiniPad::TabBounds() const
{
    const ARect& pad = Bounds();
    return ARect(pad.Left(), fPointerAtBottom ? pad.Bottom() - kTabHeight : pad.Top(), pad.Width(), kTabHeight);
}

void AMiniPad::SetPadNumber(int padNumber)
{
    fNumberText.SetText(std::to_string(padNumber));
    // Numbers outside 0 to 12 keep whatever note letter was shown before.
    if (padNumber >= 0 && padNumber <= 12)
        fNoteText.SetText(kNoteLetters[padNumber]);
    SetDirty();
}

void AMiniPad::SetGroup(const std::string& imageName)
{
    fGroupImage.SetImage(imageName);
    fNumberText.SetDirty();
    SetDirty();
}

void AMiniPad::SetColor(DisplayColors color)
{
    fColor = color;
    // Keeping the number's erase colour equal to the block colour makes the number's background
    // match the block; nothing is marked dirty.
    fNumberText.SetEraseColor(color);
}

void AMiniPad::Draw(ADisplay& display)
{
    if (!IsDirty())
        return;
    AScreenWidget::Draw(display);
    const ADisplayState saved = display.State();
    display.SetColor(fColor);
    display.FillRect(BlockBounds());

    const ARect tab = TabBounds();
    const float left = static_cast<float>(tab.Left());
    const float top = static_cast<float>(tab.Top());
    const float bottom = static_cast<float>(tab.Top() + kTabHeight);
    const float right = static_cast<float>(tab.Right());
    const float middle = static_cast<float>(tab.Left() + tab.Width() / 2);
    // The triangle's base runs along the tab edge next to the block, and its apex points away from
    // it at the tab's middle.
    if (fPointerAtBottom)
        display.FillTriangle(left, top, middle, bottom, right, top);
    else
        display.FillTriangle(left, bottom, middle, top, right, bottom);

    // Later parts paint over earlier ones, so the block and the tab go first.
    fNumberText.Draw(display);
    fGroupImage.Draw(display);
    if (fDrawNoteLetter)
        fNoteText.Draw(display);
    display.SetState(saved);
    ClearDirty();
}
