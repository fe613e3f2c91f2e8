#pragma once

#include <string>

#include "firmware/lcd/display/AImage.h"
#include "firmware/lcd/widgets/AScreenWidget.h"

// Shows one picture: an icon of the image manager named by a string, or any image handed to
// it. The picture is drawn at its natural size, centred in the bounds and clipped to them, or
// stretched into the bounds.
class AImageWidget : public AScreenWidget
{
public:
    AImageWidget(const ARect& bounds, std::string name, AScreenWidget* parent);
    AImageWidget(const AImageWidget& other);
    // The image, the scaling flag, then the widget settings.
    AImageWidget& operator=(const AImageWidget& other);
    ~AImageWidget() override;

    void Draw(ADisplay& display) override;

    // Shows the image manager's image of that name; marks the widget dirty.
    void SetImage(const std::string& name);
    // Copies the image and marks the widget dirty; null drops the picture without marking.
    void SetImage(const AImage* image);
    // Takes effect at the next drawing; does not mark the widget dirty.
    void SetScaleToBounds(bool scale) { fScaleToBounds = scale; }
    bool ScaleToBounds() const { return fScaleToBounds; }

    // The name last fetched from the image manager.
    const std::string& ImageName() const;
    const AImage& Image() const { return fImage; }

private:
    AImage fImage;
    bool fScaleToBounds = false;
};
