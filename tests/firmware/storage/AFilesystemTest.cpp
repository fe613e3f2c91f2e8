/*
 * Tests AFilesystem, the record of one store: identity, names, mount info and icon path. Equality
 * and ordering use the identifier alone and respect case, and the standard folders are built from
 * the mount path. The record writes to and reads from XML nodes of both TinyXML libraries. Each
 * record builds its own location image through the installed AImageManager, reading its icon file
 * only when that file lies inside the store.
 */
#include "base/files/AFilesystem.h"

#include "StoreFixture.h"
#include "TempHome.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/lcd/display/AImage.h"
#include "firmware/lcd/display/AImageManager.h"

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>
#include <tinyxml.h>
#include <tinyxml2.h>

#include <set>
#include <sstream>

namespace
{
// Mount info for a path; the other arguments stay fixed so the tests vary the path alone.
AFilesystem::MountInfo At(const std::string& path)
{
    return AFilesystem::MountInfo(path, "", true, false);
}

// Writes the record into a node and gives the node's text.
std::string Written(const AFilesystem& filesystem)
{
    TiXmlElement node("Filesystem");
    node << filesystem;
    TiXmlPrinter printer;
    // Stream printing leaves out indentation and line breaks, so the output can be compared with
    // one-line strings.
    printer.SetStreamPrinting();
    node.Accept(&printer);
    return printer.CStr();
}

// Installs a fresh image manager for a test's lifetime and puts back the one installed before.
class ImageManagerHolder
{
public:
    ImageManagerHolder() : fPrevious(AImageManager::Installed()) { AImageManager::Install(&fManager); }
    // Restoring runs in the destructor body, before fManager is destroyed, so the installed
    // pointer does not name a destroyed manager.
    ~ImageManagerHolder() { AImageManager::Install(fPrevious); }

private:
    AImageManager fManager;
    AImageManager* fPrevious;
};

// Name, short name, mount path and icon play no part in equality; "abc" and "ABC" are different
// identifiers.
TEST(AFilesystem, IdentityIsTheIdentifierAlone)
{
    const AFilesystem a("5-one", "One", At("/a"), "");
    AFilesystem b("5-one", "Other", At("/b"), "icon.png");
    b.SetShortName("O");
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_NE(AFilesystem("abc", "", At("/a"), ""), AFilesystem("ABC", "", At("/a"), ""));

    // A set orders records by identifier in plain byte order, so digits come first, then upper
    // case, then lower case; the invalid record takes its place among them by its own identifier.
    std::set<AFilesystem> registry = {AFilesystem("e-third", "", At(""), ""), AFilesystem::kInvalidFilesystem,
                                      AFilesystem("5-first", "", At(""), ""), AFilesystem("E-upper", "", At(""), "")};
    std::vector<std::string> order;
    for (const AFilesystem& filesystem : registry)
        order.push_back(filesystem.GetId());
    EXPECT_EQ(order, (std::vector<std::string>{"5-first", AFilesystem::kInvalidFilesystemId, "E-upper", "e-third"}));
}

TEST(AFilesystem, FoldersAndStreamOutput)
{
    const AFilesystem store("id", "Card", At("/media/u/Tandor/card1"), "");
    EXPECT_EQ(store.SamplePath(), "/media/u/Tandor/card1/samples");
    EXPECT_EQ(store.SongPath(), "/media/u/Tandor/card1/songs");
    EXPECT_EQ(store.SkinPath(), "/media/u/Tandor/card1/skins");
    EXPECT_EQ(store.PatternPath(), "/media/u/Tandor/card1/patterns");
    EXPECT_EQ(store.KitPath(), "/media/u/Tandor/card1/drumkits");
    EXPECT_EQ(store.InstrumentPath(), "/media/u/Tandor/card1/instruments");
    // A default record has an empty mount path, so its folders are bare names under "/".
    EXPECT_EQ(AFilesystem().SamplePath(), "/samples");
    std::ostringstream out;
    // A record streams as its mount path, and the default one as nothing.
    out << store << "|" << AFilesystem();
    EXPECT_EQ(out.str(), "/media/u/Tandor/card1|");
}

TEST(AFilesystem, IdentityElementsWriteAndReadWithBothLibraries)
{
    AFilesystem pack("5371-pack", "Pack", At("/somewhere"), "icon.png");
    // The Icon element and the unset short name are written only when present, while an empty name
    // still gets its element.
    EXPECT_EQ(Written(pack), "<Filesystem><FilesystemId>5371-pack</FilesystemId><FilesystemName>Pack</FilesystemName>"
                             "<Icon>icon.png</Icon></Filesystem>");
    EXPECT_EQ(Written(AFilesystem("x", "", At(""), "")),
              "<Filesystem><FilesystemId>x</FilesystemId><FilesystemName></FilesystemName></Filesystem>");
    // A short name set now is written and read back below.
    pack.SetShortName("PK");

    TiXmlElement node("Filesystem");
    node << pack;
    AFilesystem read("old", "Old", At("/mounted"), "");
    // Reading replaces identity, names and icon and clears the mount path, which the node does not
    // hold.
    node >> read;
    EXPECT_EQ(read.GetId(), "5371-pack");
    EXPECT_EQ(read.GetName(), "Pack");
    EXPECT_EQ(read.GetShortName(), "PK");
    EXPECT_EQ(read.GetLocationImagePath(), "icon.png");
    EXPECT_EQ(read.GetMountInfo(), "");

    tinyxml2::XMLDocument document;
    // tinyxml2 parses the same text and reads it into a record through its own operator.
    ASSERT_EQ(document.Parse(Written(pack).c_str()), tinyxml2::XML_SUCCESS);
    AFilesystem read2;
    *document.RootElement() >> read2;
    EXPECT_EQ(read2.GetId(), "5371-pack");
    EXPECT_EQ(read2.GetShortName(), "PK");

    // A node without an identifier reads as the empty identifier, not the invalid one.
    TiXmlElement empty("Filesystem");
    AFilesystem none;
    empty >> none;
    EXPECT_EQ(none.GetId(), "");
    EXPECT_NE(none, AFilesystem::kInvalidFilesystem);
}

TEST(AFilesystem, LocationImages)
{
    ImageManagerHolder images;
    // The invalid record gets no image object, and a second call gives the same.
    EXPECT_EQ(AFilesystem::kInvalidFilesystem.LocationImage(), nullptr);
    EXPECT_EQ(AFilesystem::kInvalidFilesystem.LocationImage(), nullptr);

    const AFilesystem user("u", "User", At("/home/x"), "");
    // A store named User gets an object with a drawn image; a pack with no icon path gets an
    // object whose image is empty.
    ASSERT_NE(user.LocationImage(), nullptr);
    EXPECT_NE(user.LocationImage()->GetImage(), nullptr);
    const AFilesystem pack("p", "Unknown pack", At("/home/x"), "");
    ASSERT_NE(pack.LocationImage(), nullptr);
    EXPECT_EQ(pack.LocationImage()->GetImage(), nullptr);

    TestSupport::TempFolder store;
    TestSupport::TempFolder outside;
    // A small PNG written twice: as the store's icon, and as a file beside the store folder.
    juce::Image picture(juce::Image::RGB, 34, 29, true);
    juce::PNGImageFormat png;
    for (const std::string& path : {store / "icons/icon.png", outside / "secret.png"})
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        juce::FileOutputStream stream{juce::File(juce::String(path))};
        ASSERT_TRUE(png.writeImageToStream(picture, stream));
    }

    // An icon file with no mount path yet: no image until a mount path is set.
    AFilesystem card("c", "Card", AFilesystem::MountInfo(), "icons/icon.png");
    EXPECT_EQ(card.LocationImage(), nullptr);
    card.SetMountInfo(At(store.Path()));
    ASSERT_NE(card.LocationImage(), nullptr);
    EXPECT_NE(card.LocationImage()->GetImage(), nullptr);

    // An icon path that leaves the store is never read.
    const std::string escape = "../" + std::filesystem::path(outside.Path()).filename().string() + "/secret.png";
    // The path climbs out with ".." into the sibling folder, so an object is made but it holds no
    // image.
    const AFilesystem hostile("h", "Hostile", At(store.Path()), escape);
    ASSERT_NE(hostile.LocationImage(), nullptr);
    EXPECT_EQ(hostile.LocationImage()->GetImage(), nullptr);

    // Copies build their own image; replacing the mount info drops it.
    AFilesystem copy(card);
    EXPECT_NE(copy.LocationImage(), card.LocationImage());
}

// card10 is not below card1 although card1's path is a prefix of it; a folder counts as below
// itself, and an empty base matches nothing.
TEST(AFilesystem, MountPredicatesCompareWholeComponents)
{
    const AFilesystem card1("1", "", At("/media/u/Tandor/card1"), "");
    const AFilesystem card10("10", "", At("/media/u/Tandor/card10"), "");
    EXPECT_TRUE(AFilesystem::IsMountedAt("/media/u/Tandor/card1")(card1));
    EXPECT_FALSE(AFilesystem::IsMountedAt("/media/u/Tandor")(card1));
    EXPECT_TRUE(AFilesystem::IsMountedBelow("/media/u/Tandor")(card1));
    EXPECT_TRUE(AFilesystem::IsMountedBelow("/media/u/Tandor/card1")(card1));
    EXPECT_FALSE(AFilesystem::IsMountedBelow("/media/u/Tandor/card1")(card10));
    EXPECT_FALSE(AFilesystem::IsMountedBelow("")(card1));
}
}
