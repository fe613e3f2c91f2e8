#pragma once

#include <string>

#include "firmware/lcd/widgets/AImageWidget.h"
#include "firmware/lcd/widgets/AScreenText.h"
#include "firmware/lcd/widgets/AScreenWidget.h"

class AImage;

// A small icon followed by one line of text: the cell of file and browse lists. The icon and
// the text are parts of the cell and its children in the widget tree.
class AIconAndText : public AScreenWidget
{
public:
    // Bounds (0, 0, 40, 16): a 16 x 16 icon and a 24-pixel text.
    AIconAndText();
    AIconAndText(const ARect& bounds, AScreenWidget* parent);
    AIconAndText(const AIconAndText&) = delete;
    // Takes the other cell's icon, text, indent and widget settings; the parts stay this cell's.
    AIconAndText& operator=(const AIconAndText& other);

    // Lays the cell out: a square icon two pixels taller than the row after the indent, the
    // text two pixels after it.
    void SetBounds(const ARect& bounds) override;
    void SetIndent(int indent);
    int Indent() const { return fIndent; }

    void SetText(const std::string& text);
    void SetTextSizeInPixels(int height);
    void SetTextColor(DisplayColors color);
    void SetIcon(const AImage* image);
    void SetIcon(const std::string& name);
    const std::string& IconName() const;
    const std::string& Text() const;

    // Marks the cell, its icon and its text.
    void SetDirty() override;
    // Draws only when the cell itself is dirty; each part then draws when it is dirty.
    void Draw(ADisplay& display) override;

    const AImageWidget& Icon() const { return fIcon; }
    const AScreenText& TextPart() const { return fText; }

private:
    AImageWidget fIcon;
    AScreenText fText;
    int fIndent = 0;
};
