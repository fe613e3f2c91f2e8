/*
 * Manages one juce::Image pointer with a flag saying how it is released. Images taken from the
 * installed image manager go back through AImageManager::ReleaseImage; others are deleted here.
 * Every change of image goes through SetImage, which releases the previous pointer under the flag
 * it was taken with before adopting the new flag. Copying fetches a manager image again by its
 * resource name and deep-copies a private picture, so a copy never holds the other handle's
 * private pointer.
 */
#include "firmware/lcd/display/AImage.h"

#include <juce_graphics/juce_graphics.h>

#include "firmware/lcd/display/AImageManager.h"

AImage::AImage(const std::string& name)
    : fFromManager(true),
      fJuceImage(nullptr)
{
    SetImageFromResource(name);
}

AImage::AImage(juce::Image* image)
    : fFromManager(false),
      fJuceImage(nullptr)
{
    SetImage(image, false);
}

AImage::AImage(const AImage& other)
    : fFromManager(false),
      fJuceImage(nullptr)
{
    *this = other;
}

AImage& AImage::operator=(const AImage& other)
{
    if (this == &other)
        return *this;
    // Copying from a handle with neither a manager image nor a picture leaves this handle's image
    // as it was.
    if (other.fFromManager)
    {
        SetImageFromResource(other.fResourceName);
    }
    else if (other.fJuceImage != nullptr)
    {
        // A picture of the other holder's own: this handle gets its own copy of the pixels.
        SetImage(new juce::Image(other.fJuceImage->createCopy()), false);
    }
    return *this;
}

AImage::~AImage()
{
    ReleaseJuceImage(fJuceImage, fFromManager);
    fJuceImage = nullptr;
}

void AImage::SetImage(juce::Image* image, bool fromManager)
{
    juce::Image* previous = fJuceImage;
    fJuceImage = image;
    // Setting the same pointer again skips the release, which would otherwise free the image just
    // taken.
    if (previous != image)
        ReleaseJuceImage(previous, fFromManager);
    // The flag changes only after the release, so the previous image is released the way it was
    // acquired.
    fFromManager = fromManager;
}

void AImage::SetImageFromResource(const std::string& name)
{
    fResourceName = name;
    AImageManager* manager = AImageManager::Installed();
    // Without an installed manager the image becomes null, but the name is still kept.
    SetImage(manager != nullptr ? manager->GetImageWithName(name) : nullptr, true);
}

void AImage::ReleaseJuceImage(juce::Image* image, bool fromManager)
{
    if (fromManager)
        AImageManager::ReleaseImage(image);
    else
        delete image;
}

ASize AImage::Size() const
{
    if (fJuceImage == nullptr)
        return ASize(0, 0);
    return ASize(fJuceImage->getWidth(), fJuceImage->getHeight());
}
