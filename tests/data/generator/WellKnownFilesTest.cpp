/*
 * Checks the fixed files that the store must hold besides the sounds. Each file must exist as a
 * regular file. The store identity in fsid.xml must carry the expected id and name. Both templates
 * must parse with ReadKit as the same read-only 32-pad blank kit. The engine's own song loader
 * must read DefaultSong.d2song.
 */
#include "FactoryStore.h"

#include "engine/model/Song.h"
#include "base/xml/XmlFile.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <sys/stat.h>

#include <memory>

namespace
{
using namespace FactoryStore;

bool IsFile(const std::string& path)
{
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file passes; a missing path or a
    // directory fails.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

TEST(WellKnownFiles, AreAtTheirPlacesInTheStore)
{
    for (const char* file : {"fsid.xml", "DefaultSong.d2song", "click.wav", "emptySample.wav", "samples/NewSample.wav",
                             "drumkits/NewKit.tndk", "instruments/NewInst.tndk"})
        EXPECT_TRUE(IsFile(Path() + "/" + file)) << file;
}

TEST(WellKnownFiles, IdentityNamesTheFactoryStore)
{
    tinyxml2::XMLDocument document;
    std::string error;
    ASSERT_TRUE(XmlFile::Load(Path() + "/fsid.xml", document, error)) << error;
    const tinyxml2::XMLElement* identity = document.FirstChildElement("FilesystemIdentity");
    ASSERT_NE(identity, nullptr);
    ASSERT_NE(identity->FirstChildElement("FilesystemId"), nullptr);
    // This is the same identifier that the engine-loading sound test mounts the store under.
    EXPECT_STREQ(identity->FirstChildElement("FilesystemId")->GetText(), "5371E862-6854-4DE4-8D52-CA5B288FAA91");
    ASSERT_NE(identity->FirstChildElement("FilesystemName"), nullptr);
    EXPECT_STREQ(identity->FirstChildElement("FilesystemName")->GetText(), "Factory");
}

// The kit and instrument templates are the blank kit the program writes when they are missing.
TEST(WellKnownFiles, TemplatesAreTheBlankKit)
{
    for (const char* file : {"drumkits/NewKit.tndk", "instruments/NewInst.tndk"})
    {
        SCOPED_TRACE(file);
        Kit kit;
        std::string error;
        ASSERT_TRUE(ReadKit(Path() + "/" + file, kit, error)) << error;
        EXPECT_EQ(kit.name, "--New-Kit--");
        EXPECT_FALSE(kit.writable);
        // There are 32 pads with ids 0 to 31, named "1" to "32" (one-based), and none has a layer.
        ASSERT_EQ(kit.pads.size(), 32u);
        for (int i = 0; i < 32; ++i)
        {
            EXPECT_EQ(kit.pads[static_cast<std::size_t>(i)].id, i);
            EXPECT_EQ(kit.pads[static_cast<std::size_t>(i)].name, std::to_string(i + 1));
            // EXPECT_FLOAT_EQ compares the parsed double with 0.8f within a few float ULPs, so the
            // written precision of 0.8 in the XML does not matter.
            EXPECT_FLOAT_EQ(kit.pads[static_cast<std::size_t>(i)].volume, 0.8f);
            EXPECT_TRUE(kit.pads[static_cast<std::size_t>(i)].layers.empty());
        }
    }
}

TEST(WellKnownFiles, DefaultSongReadsAsAnEmptySong)
{
    // The song is read through the engine's loader, not a test-side parser, and the unique_ptr
    // owns the result.
    std::unique_ptr<D2Urod::Song> song(D2Urod::Song::load(Path() + "/DefaultSong.d2song"));
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->get_name(), "Untitled Song");
    ASSERT_NE(song->get_instrument_list(), nullptr);
    ASSERT_NE(song->get_pattern_list(), nullptr);
}
}
