/*
 * Tests AImage, a handle that holds either a picture looked up by name through the installed
 * AImageManager or a private juce::Image passed in by pointer. The fixture installs its own
 * manager for each test and uninstalls it afterwards, because named construction goes through
 * whichever manager is installed. Reference counts on the cached KitMode picture show that copies,
 * assignment, SetImage and destruction each take or give back one manager reference. Private
 * pictures are copied, not shared.
 */
#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include "TandorBinaryData.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/lcd/display/AImage.h"
#include "firmware/lcd/display/AImageManager.h"

namespace
{
// Installs an image manager as the firmware's while the test runs.
class AImageTest : public ::testing::Test
{
protected:
    // Install must run before any handle in the test body is built. Uninstalling in the destructor
    // keeps this fixture's manager from being reached by the next test.
    AImageTest() { AImageManager::Install(&fManager); }
    ~AImageTest() override { AImageManager::Install(nullptr); }

    // Counts through a fresh getFromMemory copy, which shares its cache entry with the manager's
    // images.
    static int KitModeReferences()
    {
        // Not counting the reference of this call itself.
        const juce::Image cached =
            juce::ImageCache::getFromMemory(TandorBinaryData::icon_top_kit_png, TandorBinaryData::icon_top_kit_pngSize);
        // Subtracts the one reference owned by cached, so results from separate calls can be
        // compared.
        return cached.getReferenceCount() - 1;
    }

    // Allocated on the heap because the handle takes the pointer over. clear fills every pixel
    // with the colour.
    static juce::Image* MakePicture(int w, int h, juce::Colour colour)
    {
        auto* image = new juce::Image(juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
        image->clear(image->getBounds(), colour);
        return image;
    }

    AImageManager fManager;
};
} // namespace

TEST_F(AImageTest, NamedHandles)
{
    const AImage kit("KitMode");
    ASSERT_NE(nullptr, kit.GetImage());
    EXPECT_EQ("KitMode", kit.ResourceName());
    EXPECT_EQ(17, kit.Size().fWidth);
    EXPECT_EQ(15, kit.Size().fHeight);

    const AImage unknown("no such picture");
    EXPECT_EQ(nullptr, unknown.GetImage());
    EXPECT_EQ("no such picture", unknown.ResourceName());
    // An unknown name gives a zero size instead of failing.
    EXPECT_EQ(0, unknown.Size().fWidth);
    EXPECT_EQ(0, unknown.Size().fHeight);
}

TEST_F(AImageTest, NoManagerGivesNoImage)
{
    // The fixture's destructor then uninstalls a second time.
    AImageManager::Install(nullptr);
    const AImage kit("KitMode");
    EXPECT_EQ(nullptr, kit.GetImage());
    EXPECT_EQ("KitMode", kit.ResourceName());
}

TEST_F(AImageTest, CopiesOfNamedHandlesShareAndReleaseOnce)
{
    const int base = KitModeReferences();
    {
        const AImage first("KitMode");
        const AImage second(first);
        EXPECT_EQ("KitMode", second.ResourceName());
        ASSERT_NE(nullptr, second.GetImage());
        // The copy holds its own juce::Image object, at a different address, which shares pixel
        // data with the first.
        EXPECT_NE(first.GetImage(), second.GetImage());
        EXPECT_TRUE(*first.GetImage() == *second.GetImage());
        // Each handle owns one reference, and both are given back when the scope ends.
        EXPECT_EQ(base + 2, KitModeReferences());
    }
    EXPECT_EQ(base, KitModeReferences());
}

TEST_F(AImageTest, AssignmentRules)
{
    const int base = KitModeReferences();
    {
        // An empty handle assigned to a handle with a picture leaves the picture.
        AImage holder(MakePicture(3, 3, juce::Colours::red));
        juce::Image* own = holder.GetImage();
        const AImage empty(static_cast<juce::Image*>(nullptr));
        holder = empty;
        EXPECT_EQ(own, holder.GetImage());

        // A manager handle replaces it and brings its name.
        const AImage kit("KitMode");
        holder = kit;
        ASSERT_NE(nullptr, holder.GetImage());
        EXPECT_EQ("KitMode", holder.ResourceName());
        EXPECT_TRUE(*holder.GetImage() == *kit.GetImage());
        EXPECT_EQ(base + 2, KitModeReferences());

        // Self-assignment changes nothing.
        juce::Image* before = holder.GetImage();
        AImage& same = holder;
        holder = same;
        EXPECT_EQ(before, holder.GetImage());

        // A private picture is copied; the name stays.
        const AImage picture(MakePicture(4, 2, juce::Colours::blue));
        // The name from kit is kept while the pixels come from a new copy of the private picture.
        holder = picture;
        EXPECT_EQ("KitMode", holder.ResourceName());
        ASSERT_NE(nullptr, holder.GetImage());
        EXPECT_NE(picture.GetImage(), holder.GetImage());
        // The copy has its own pixel data, so juce::Image equality is false and the write below
        // does not reach it.
        EXPECT_FALSE(*picture.GetImage() == *holder.GetImage());
        EXPECT_EQ(4, holder.Size().fWidth);
        EXPECT_EQ(juce::Colours::blue, holder.GetImage()->getPixelAt(1, 1));
        picture.GetImage()->setPixelAt(1, 1, juce::Colours::green);
        EXPECT_EQ(juce::Colours::blue, holder.GetImage()->getPixelAt(1, 1));
        // The holder gave up its manager reference when it took the private copy, so only kit's
        // reference is left.
        EXPECT_EQ(base + 1, KitModeReferences());
    }
    EXPECT_EQ(base, KitModeReferences());
}

TEST_F(AImageTest, SetImageReleasesThePreviousOne)
{
    const int base = KitModeReferences();
    AImage handle("KitMode");
    EXPECT_EQ(base + 1, KitModeReferences());
    juce::Image* picture = MakePicture(2, 2, juce::Colours::white);
    // Replacing a named picture drops its manager reference but keeps the name.
    handle.SetImage(picture, false);
    EXPECT_EQ(base, KitModeReferences());
    EXPECT_EQ(picture, handle.GetImage());
    EXPECT_EQ("KitMode", handle.ResourceName());
    // The same picture again is kept, not freed.
    handle.SetImage(picture, false);
    EXPECT_EQ(2, handle.GetImage()->getWidth());

    // Loading by name also replaces the name.
    handle.SetImageFromResource("kicks");
    EXPECT_EQ("kicks", handle.ResourceName());
    EXPECT_EQ(29, handle.Size().fWidth);
    // An unknown name leaves the handle empty.
    handle.SetImageFromResource("nothing");
    EXPECT_EQ(nullptr, handle.GetImage());
}

TEST_F(AImageTest, HandlesOutliveTheManager)
{
    // The handle is heap-allocated so that it can be destroyed after the manager has been
    // uninstalled.
    auto* handle = new AImage("KitMode");
    AImageManager::Install(nullptr);
    ASSERT_NE(nullptr, handle->GetImage());
    delete handle;
}
