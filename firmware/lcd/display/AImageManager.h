#pragma once

#include "firmware/core/events/AInstalled.h"
#include <map>
#include <string>
#include <utility>

namespace juce
{
class Image;
}

// Knows the 62 embedded LCD images by name and hands out decoded images.
// Decoding and sharing are left to JUCE's image cache: each image is decoded
// once and shared by all its holders. Filled at construction, read-only after,
// so lookups from any thread need no lock.
class AImageManager : public AInstalled<AImageManager>
{
public:
    AImageManager();
    ~AImageManager();

    AImageManager(const AImageManager&) = delete;
    AImageManager& operator=(const AImageManager&) = delete;

    // The image of that name (exact, case-sensitive), or null for an unknown
    // name or a PNG that does not decode. The caller owns one reference and
    // gives it back with ReleaseImage exactly once.
    juce::Image* GetImageWithName(std::string name);

    // Gives back one reference. Needs only JUCE's image cache, so a holder that
    // outlives the manager still releases cleanly.
    static void ReleaseImage(juce::Image* image);

private:
    std::map<std::string, std::pair<const char*, int>> fImages;
};
