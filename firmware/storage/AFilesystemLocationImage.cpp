// AFilesystem's location picture: the LCD image of a store, made on first use.
#include "base/files/AFilesystem.h"
#include "base/files/AFilesystemImageHook.h"

#include "base/files/StorePaths.h"
#include "firmware/lcd/display/AImage.h"

#include <juce_graphics/juce_graphics.h>

namespace
{
    // Icons are small pictures; a larger file on a volume is not decoded.
    const juce::int64 kMaxIconFileSize = 1024 * 1024;

    void BuildLocationImage(const AFilesystem& filesystem)
    {
        filesystem.InitializeLocationImage();
    }

    // Linked in wherever an icon can be shown: from then on new stores build theirs at once.
    [[maybe_unused]] const bool kBuilderInstalled = (InstallFilesystemImageBuilder(BuildLocationImage), true);
}

const AImage* AFilesystem::LocationImage() const
{
    InitializeLocationImage();
    return fLocationImage.get();
}

void AFilesystem::InitializeLocationImage() const
{
    if (fLocationImage || fId == kInvalidFilesystemId)
        return;
    if (fLocationImagePath.empty())
    {
        fLocationImage.reset(new AImage(fName));
        return;
    }
    if (fMountInfo.fMountPath.empty())
        return;
    // The icon path comes from the store's identity file: it must stay inside the store.
    std::string relative;
    juce::Image picture;
    if (StorePaths::NormaliseRelative(fLocationImagePath, relative) && !relative.empty())
    {
        const juce::File file(juce::String::fromUTF8(fMountInfo.fMountPath.c_str()) + "/" +
                              juce::String::fromUTF8(relative.c_str()));
        if (file.existsAsFile() && file.getSize() <= kMaxIconFileSize)
            picture = juce::ImageCache::getFromFile(file);
    }
    fLocationImage.reset(new AImage(picture.isValid() ? new juce::Image(picture) : nullptr));
}
