#pragma once

#include <string>

#include "firmware/lcd/display/ASize.h"

namespace juce
{
class Image;
}

// A handle on one image: either an embedded icon fetched by name from the image
// manager (shared with its other holders) or a picture of the holder's own,
// which the handle owns and deletes.
class AImage
{
public:
    explicit AImage(const std::string& name);
    explicit AImage(juce::Image* image);
    AImage(const AImage& other);
    AImage& operator=(const AImage& other);
    ~AImage();

    // Takes the new image, then releases the previous one as the previous
    // flag says; the name is not touched.
    void SetImage(juce::Image* image, bool fromManager);
    // Stores the name and takes the manager's image of that name (null when
    // the manager lacks it).
    void SetImageFromResource(const std::string& name);
    static void ReleaseJuceImage(juce::Image* image, bool fromManager);

    juce::Image* GetImage() const { return fJuceImage; }
    const std::string& ResourceName() const { return fResourceName; }
    // (0, 0) when there is no image.
    ASize Size() const;

private:
    bool fFromManager;
    juce::Image* fJuceImage;
    std::string fResourceName;
};
