/*
 * Holds a copy of one image and paints it either stretched into the bounds or centred at natural
 * size inside a clip of the bounds. Copy construction builds the base from the other widget's
 * bounds and parent, then reuses assignment. The setters mark the widget dirty, except when given
 * null, and Draw returns at once for a clean widget.
 */
#include "firmware/lcd/widgets/AImageWidget.h"

#include "firmware/lcd/display/ADisplay.h"

AImageWidget::AImageWidget(const ARect& bounds, std::string name, AScreenWidget* parent)
    : AScreenWidget(bounds, parent, kDisplayColorNavy, kDisplayColorBlack, kDisplayColorWhite), fImage(name)
{
}

AImageWidget::AImageWidget(const AImageWidget& other)
    : AScreenWidget(other.Bounds(), other.Parent(), kDisplayColorNavy, kDisplayColorBlack, kDisplayColorWhite),
      fImage(std::string())
{
    *this = other;
}

AImageWidget& AImageWidget::operator=(const AImageWidget& other)
{
    if (this == &other)
        return *this;
    fImage = other.fImage;
    fScaleToBounds = other.fScaleToBounds;
    CopySettingsFrom(other);
    return *this;
}

AImageWidget::~AImageWidget() = default;

void AImageWidget::SetImage(const std::string& name)
{
    fImage = AImage(name);
    SetDirty();
}

void AImageWidget::SetImage(const AImage* image)
{
    if (image == nullptr)
    {
        fImage.SetImage(nullptr, false);
        return;
    }
    fImage = *image;
    SetDirty();
}

const std::string& AImageWidget::ImageName() const
{
    return fImage.ResourceName();
}

void AImageWidget::Draw(ADisplay& display)
{
    if (!IsDirty())
        return;
    AScreenWidget::Draw(display);
    const ADisplayState saved = display.State();
    const ARect& bounds = Bounds();
    if (fScaleToBounds)
    {
        display.DrawImage(fImage, bounds);
    }
    else
    {
        display.SaveClipRegion();
        display.ReduceClipRegion(bounds);
        // Half the spare room on each axis: a 16 x 16 image in 32 x 20 bounds is placed 8 and 2
        // pixels in, and a larger image gets a negative offset and is cut by the clip.
        const ASize offset = (bounds.fSize - fImage.Size()) / 2;
        display.DrawImageAt(fImage, bounds.fOrigin + offset);
        display.RestoreSavedClipRegion();
    }
    display.SetState(saved);
    ClearDirty();
}
