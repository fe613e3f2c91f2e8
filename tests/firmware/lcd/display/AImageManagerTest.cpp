/*
 * Tests that the image manager returns each named picture as a heap-allocated juce::Image pointer
 * with the expected size and visible content, and that names must match exactly. Every pointer
 * from GetImageWithName is later passed to the static ReleaseImage, either directly or through the
 * Held guard, so the reference counts in JUCE's image cache go back to where they started. The
 * reference-count test reads the count through its own getFromMemory copy of the same embedded
 * resource, and expects the manager's images to share that cache entry. The last test uses a
 * pointer after its manager has been destroyed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "TandorBinaryData.h"
#include "firmware/lcd/display/AImageManager.h"

namespace
{
// The expected name and pixel size of one resource.
struct Named
{
    std::string name;
    int width;
    int height;
};

// Owns one reference from the manager and gives it back once.
struct Held
{
    // Takes over a pointer that may be null. The destructor passes it to ReleaseImage in either
    // case, and the tests also call ReleaseImage with null.
    explicit Held(juce::Image* image) : fImage(image) {}
    ~Held() { AImageManager::ReleaseImage(fImage); }
    // Copying is deleted so that the single reference is released only once.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    juce::Image* fImage;
};

// Builds 62 entries: 39 names that share the 29 by 22 size, then 23 others, each with its own
// size.
std::vector<Named> AllImages()
{
    std::vector<Named> all;
    for (const char* name : {"ashiko", "bass", "beatbox", "bells", "bongos", "brass", "cabasa", "cajon", "cascara",
                             "chimes", "choir", "claps", "congas", "cuicas", "cymbals", "dumbeck", "export", "frame",
                             "guitar", "hats", "hits", "horns", "kicks", "misc", "organs", "perc", "pianos", "shakers",
                             "snares", "stabs", "strings", "synth", "tabla", "tamb", "timables", "toms", "udus", "user",
                             "vox"})
        all.push_back({name, 29, 22});
    // Lower-case spaced names and capitalised names are separate entries. For example, "song mode"
    // is 16 wide and "SongMode" is 18 wide.
    const std::vector<Named> others = {
        {"fx mode", 17, 17},      {"instrument mode", 17, 15}, {"kit mode", 17, 15},      {"pattern mode", 18, 16},
        {"sample mode", 17, 16},  {"settings mode", 17, 15},   {"song mode", 16, 15},     {"top arrow", 5, 5},
        {"full battery", 5, 16},  {"75 battery", 5, 16},       {"half battery", 5, 16},   {"low battery", 5, 16},
        {"User", 15, 16},         {"Factory", 15, 16},         {"SD1", 15, 16},           {"SD2", 15, 16},
        {"EffectsMode", 17, 17},  {"InstrumentMode", 17, 15},  {"KitMode", 17, 15},       {"PatternMode", 18, 16},
        {"SampleMode", 17, 16},   {"SongMode", 18, 16},        {"test", 68, 35},
    };
    all.insert(all.end(), others.begin(), others.end());
    return all;
}

// Returns true at the first pixel whose alpha is above 128. A fully transparent or faintly drawn
// image counts as blank, and a 0 by 0 image returns false.
bool HasVisiblePixels(const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > 128)
                return true;
    return false;
}
} // namespace

TEST(AImageManager, EverySixtyTwoNamesLoadAtTheirSize)
{
    AImageManager manager;
    const std::vector<Named> all = AllImages();
    // Checks the table itself, so a dropped or duplicated entry fails here instead of shifting the
    // later checks.
    ASSERT_EQ(62u, all.size());
    // Holds copies of every image seen so far. juce::Image == compares the shared pixel data, so
    // an equal pair means two names gave the same picture.
    std::vector<juce::Image> distinct;
    for (const Named& entry : all)
    {
        // Held is scoped to the loop body, so each reference is released before the next lookup.
        // The copy pushed into distinct keeps a separate reference.
        Held held(manager.GetImageWithName(entry.name));
        ASSERT_NE(nullptr, held.fImage) << entry.name;
        EXPECT_TRUE(held.fImage->isValid()) << entry.name;
        EXPECT_EQ(entry.width, held.fImage->getWidth()) << entry.name;
        EXPECT_EQ(entry.height, held.fImage->getHeight()) << entry.name;
        EXPECT_TRUE(HasVisiblePixels(*held.fImage)) << entry.name;
        for (const juce::Image& other : distinct)
            EXPECT_FALSE(other == *held.fImage) << entry.name << " shares its picture";
        distinct.push_back(*held.fImage);
    }
}

TEST(AImageManager, NamesAreExact)
{
    AImageManager manager;
    // A case change, a singular, the empty string and leading or trailing spaces are each expected
    // to miss.
    for (const char* unknown : {"Kicks", "kick", "", " kicks", "kicks ", "KITMODE", "songmode", "bang_down"})
    {
        juce::Image* image = manager.GetImageWithName(unknown);
        EXPECT_EQ(nullptr, image) << "\"" << unknown << "\"";
        // Releasing a null result is expected to do nothing.
        AImageManager::ReleaseImage(image);
    }

    Held lower(manager.GetImageWithName("user"));
    Held upper(manager.GetImageWithName("User"));
    ASSERT_NE(nullptr, lower.fImage);
    ASSERT_NE(nullptr, upper.fImage);
    EXPECT_EQ(29, lower.fImage->getWidth());
    EXPECT_EQ(15, upper.fImage->getWidth());
    // "user" and "User" are different resources, with widths 29 and 15.
    EXPECT_FALSE(*lower.fImage == *upper.fImage);

    Held songMode(manager.GetImageWithName("song mode"));
    Held songHeader(manager.GetImageWithName("SongMode"));
    EXPECT_EQ(16, songMode.fImage->getWidth());
    EXPECT_EQ(18, songHeader.fImage->getWidth());
}

TEST(AImageManager, RequestsShareOneDecodedImage)
{
    AImageManager manager;
    // Our own reference to the cached picture, to watch its count.
    const juce::Image cached =
        juce::ImageCache::getFromMemory(TandorBinaryData::icon_top_kit_png, TandorBinaryData::icon_top_kit_pngSize);
    // This count includes the reference held by cached itself; only the difference from it
    // matters.
    const int base = cached.getReferenceCount();

    juce::Image* first = manager.GetImageWithName("KitMode");
    juce::Image* second = manager.GetImageWithName("KitMode");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_TRUE(*first == *second);
    EXPECT_TRUE(*first == cached);
    // Each request adds one reference, so two pointers add two.
    EXPECT_EQ(base + 2, cached.getReferenceCount());

    AImageManager::ReleaseImage(first);
    AImageManager::ReleaseImage(second);
    // Releasing both pointers brings the count back to base, so each ReleaseImage drops exactly
    // the reference its request took.
    EXPECT_EQ(base, cached.getReferenceCount());

    // A request made after every reference was released still returns the 17 by 15 picture.
    Held third(manager.GetImageWithName("KitMode"));
    ASSERT_NE(nullptr, third.fImage);
    EXPECT_EQ(17, third.fImage->getWidth());
    EXPECT_EQ(15, third.fImage->getHeight());

    AImageManager::ReleaseImage(nullptr);
}

TEST(AImageManager, ImagesOutliveTheManager)
{
    juce::Image* image = nullptr;
    {
        AImageManager manager;
        // The pointer is taken inside the block, so the manager is destroyed before the pointer is
        // used.
        image = manager.GetImageWithName("kicks");
    }
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(29, image->getWidth());
    AImageManager::ReleaseImage(image);
}
