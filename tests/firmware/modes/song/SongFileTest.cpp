// The song file: the writer's element, reading it back (as a table of texts), malformed
// files, the file name rules, saving, and the shipped new-song template.

#include "../../storage/StoreFixture.h"
#include "SongTestSupport.h"

#include "base/xml/XmlFile.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace SongTest;

namespace
{
    std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A "SongData" element from its children's text.
    TiXmlDocument Parse(const std::string& children)
    {
        TiXmlDocument document;
        std::string error;
        const std::string text = "<SongData>" + children + "</SongData>";
        EXPECT_TRUE(XmlFile::Parse(text.data(), text.size(), document, error)) << error;
        return document;
    }

    // Builds one ArrayItem whose PatternFile names the store "x"; `repeat` is raw XML placed
    // before the PatternFile, so an empty string leaves the item without a RepeatCount element.
    std::string Item(const std::string& repeat, const std::string& path)
    {
        return "<ArrayItem>" + repeat + "<PatternFile><Filesystem><FilesystemId>x</FilesystemId></Filesystem><FilePath>" +
               path + "</FilePath></PatternFile></ArrayItem>";
    }

    // Installs the fixture's manager as the global file manager, so that songs built from an
    // AHardwareFile save and load against the fixture's stores; TearDown uninstalls it before the
    // base fixture goes, so no global pointer outlives the manager.
    class SongFileTest : public StoreTest::StoreFixture
    {
    protected:
        void SetUp() override
        {
            StoreFixture::SetUp();
            AHardwareFileManager::Install(&Manager());
        }
        void TearDown() override
        {
            AHardwareFileManager::Install(nullptr);
            StoreFixture::TearDown();
        }

        // A song file on the user store under songs/, named `name` with the .tnsn extension.
        AHardwareFile UserSong(const std::string& name) { return AHardwareFile("songs/" + name + ".tnsn", User()); }
    };

    // Two entries on different stores and two bus presets on different stores make one round trip
    // through Save and Load.
    TEST_F(SongFileTest, ASavedSongLoadsBackTheSame)
    {
        ASong song(UserSong("Round"));
        Fill(song, {FileEntry(AHardwareFile("patterns/One.tnpt", User()), 2),
                    FileEntry(AHardwareFile("patterns/Two.tnpt", FactoryStore()), 7)});
        song.SetPresetForBus("delay", AHardwareFile("effects/delay/Echo.tnep", User()));
        song.SetPresetForBus("compEq", AHardwareFile("effects/compEq/Loud.tnep", FactoryStore()));
        ASSERT_TRUE(song.Save(false));
        EXPECT_FALSE(song.IsDirty());

        ASong back(UserSong("Round"));
        ASSERT_TRUE(back.Load());
        // Names lists each entry as base name, "x" and repeat count; the trailing "x1" is the end
        // entry, which has no pattern name.
        EXPECT_EQ("Onex2,Twox7,x1", Names(back));
        EXPECT_EQ(0, back.GetCurrentPatternIndex());
        EXPECT_EQ(song.GetPatternByIndex(0)->GetPatternFile(), back.GetPatternByIndex(0)->GetPatternFile());
        // The second entry's store survives the round trip, not just its relative path.
        EXPECT_EQ(FactoryStore(), back.GetPatternByIndex(1)->GetPatternFile().GetFilesystem());
        EXPECT_EQ(song.Presets(), back.Presets());
        EXPECT_TRUE(back.Writable());
        EXPECT_FALSE(back.IsDirty());
        // The file is the writer's layout: the end entry names no store, the buses in order.
        const std::string text = Read(UserPath() + "/songs/Round.tnsn");
        // The file starts directly with the root element, with nothing written before it.
        EXPECT_EQ(0u, text.find("<SongData>"));
        EXPECT_NE(std::string::npos, text.find("<FilesystemId>7f86706b-fb8e-4b47-aba0-7648193f22b7</FilesystemId>"));
        // The bus "delay" was set before "compEq", yet "compEq" is written first, so the writer's
        // order is not the order in which the presets were set.
        EXPECT_LT(text.find("compEq"), text.find("delay"));
    }

    TEST_F(SongFileTest, ReadingTheElementAsATable)
    {
        // Each row gives the children of a SongData element, whether it loads, the writable flag
        // expected when it does, and the entry names that result.
        const struct
        {
            const char* name;
            std::string children;
            bool loads;
            bool writable;
            std::string names;
        } cases[] = {
            {"no writable", "<PatternArray/><PresetMap/>", true, true, "x1"},
            {"writable empty", "<writable/><PatternArray/><PresetMap/>", true, true, "x1"},
            {"TRUE is not true", "<writable>TRUE</writable><PatternArray/><PresetMap/>", true, false, "x1"},
            {"false", "<writable>false</writable><PatternArray/><PresetMap/>", true, false, "x1"},
            {"any version", "<version>7</version><PatternArray>" + Item("", "patterns/A.tnpt") + "</PatternArray><PresetMap/>",
             true, true, "Ax1,x1"},
            // Held to the editor's 1 to 100: a count below 1 gave the song a negative length.
            {"repeat counts", "<PatternArray>" + Item("<RepeatCount>0</RepeatCount>", "patterns/A.tnpt") +
                                  Item("<RepeatCount>-3</RepeatCount>", "patterns/B.tnpt") +
                                  Item("<RepeatCount> 12abc</RepeatCount>", "patterns/C.tnpt") +
                                  Item("<RepeatCount>abc</RepeatCount>", "patterns/D.tnpt") +
                                  Item("<RepeatCount>5000</RepeatCount>", "patterns/E.tnpt") + "</PatternArray><PresetMap/>",
             true, true, "Ax1,Bx1,Cx12,Dx1,Ex100,x1"},
            {"no preset map", "<PatternArray>" + Item("", "patterns/A.tnpt") + "</PatternArray>", false, true, "x1"},
            {"no pattern array", "<PresetMap/>", false, true, "x1"},
            {"item without pattern file", "<PatternArray><ArrayItem><RepeatCount>2</RepeatCount></ArrayItem></PatternArray><PresetMap/>",
             false, true, "x1"},
            {"bus name without text", "<PatternArray/><PresetMap><MapItem><PairFirstItem/></MapItem></PresetMap>", false,
             true, "x1"},
            {"bus name missing", "<PatternArray/><PresetMap><MapItem><PairSecondItem/></MapItem></PresetMap>", false, true,
             "x1"},
        };
        // Rows are read from parsed elements, so no file or store takes part; the flags show that
        // a missing or empty writable element counts as writable, and that "TRUE" does not.
        for (const auto& c : cases)
        {
            TiXmlDocument document = Parse(c.children);
            ASong song(document.RootElement());
            EXPECT_EQ(c.loads, song.Valid()) << c.name;
            // The writable flag is checked only for rows that load, since a refused element leaves
            // nothing to compare.
            if (c.loads)
            {
                EXPECT_EQ(c.writable, song.Writable()) << c.name;
            }
            // Whatever happened, the song ends in its end entry, which is current or follows.
            EXPECT_EQ(c.names, Names(song)) << c.name;
            EXPECT_NE(nullptr, song.GetCurrentPattern()) << c.name;
            EXPECT_FALSE(song.IsDirty()) << c.name;
        }
    }

    TEST_F(SongFileTest, EqualBusNamesKeepTheFirst)
    {
        // Two MapItems name the bus "delay" with presets A and B.
        TiXmlDocument document = Parse(
            "<PatternArray/><PresetMap>"
            "<MapItem><PairFirstItem>delay</PairFirstItem><PairSecondItem><FilePath>effects/delay/A.tnep</FilePath></PairSecondItem></MapItem>"
            "<MapItem><PairFirstItem>delay</PairFirstItem><PairSecondItem><FilePath>effects/delay/B.tnep</FilePath></PairSecondItem></MapItem>"
            "</PresetMap>");
        ASong song(document.RootElement());
        ASSERT_TRUE(song.Valid());
        EXPECT_EQ("A", song.PresetForBus("delay").GetFileBaseName());
        // A bus absent from the map gives a default-constructed AHardwareFile.
        EXPECT_EQ(AHardwareFile(), song.PresetForBus("reverb"));
    }

    TEST_F(SongFileTest, FilesThatAreNotSongsDoNotLoad)
    {
        // Nested far deeper than any song: refused before the parser's recursion meets it.
        std::string deep = "<SongData>";
        // 200,000 unclosed PatternArray elements follow the root.
        for (int i = 0; i < 200000; ++i)
            deep += "<PatternArray>";
        const struct
        {
            const char* name;
            const char* text;
        } cases[] = {{"missing", nullptr},
                     {"not xml", "<SongData><PatternArray>"},
                     {"other root", "<Pattern><PatternArray/><PresetMap/></Pattern>"},
                     {"empty", ""},
                     {"deep", deep.c_str()}};
        for (const auto& c : cases)
        {
            if (c.text != nullptr)
                StoreTest::Touch(UserPath() + "/songs/Bad.tnsn", c.text);
            ASong song(UserSong("Bad"));
            EXPECT_FALSE(song.Load()) << c.name;
        }
        // A song of a store that is not mounted does not load either.
        ASong unmounted(AHardwareFile("songs/Far.tnsn", std::string("card1")));
        EXPECT_FALSE(unmounted.Load());
    }

    // Whatever the given extension, including none or an upper-case one, the stored path ends in
    // ".tnsn".
    TEST_F(SongFileTest, TheExtensionIsAlwaysTnsn)
    {
        const struct
        {
            const char* given;
            const char* stored;
        } cases[] = {{"songs/A.TNSN", "songs/A.tnsn"}, {"songs/B", "songs/B.tnsn"}, {"songs/C.tnsn", "songs/C.tnsn"},
                     {"songs/D.txt", "songs/D.tnsn"}};
        for (const auto& c : cases)
        {
            ASong song(UserSong("X"));
            song.SetFile(AHardwareFile(c.given, User()));
            EXPECT_EQ(c.stored, song.File().GetRelativePath()) << c.given;
            // Changing the song's file name alone does not mark the song dirty.
            EXPECT_FALSE(song.IsDirty()) << c.given;
        }
    }

    TEST_F(SongFileTest, ReadOnlySongsSaveOnlyWhenForcedAndNeverIntoTheFactory)
    {
        ASong song(UserSong("Locked"));
        Fill(song, {FileEntry(AHardwareFile("patterns/One.tnpt", User()))});
        // Clearing the writable flag is an edit, so the song becomes dirty.
        song.SetWritable(false);
        EXPECT_TRUE(song.IsDirty());
        // Without forcing, a read-only song is not saved: no file appears and the song stays
        // dirty.
        EXPECT_FALSE(song.Save(false));
        EXPECT_FALSE(std::filesystem::exists(UserPath() + "/songs/Locked.tnsn"));
        EXPECT_TRUE(song.IsDirty());
        // A forced save writes the file, and the file records the read-only flag, which Load then
        // reads back.
        ASSERT_TRUE(song.Save(true));
        EXPECT_NE(std::string::npos, Read(UserPath() + "/songs/Locked.tnsn").find("<writable>false</writable>"));
        ASong back(UserSong("Locked"));
        ASSERT_TRUE(back.Load());
        EXPECT_FALSE(back.Writable());

        ASong factory(AHardwareFile("songs/Mine.tnsn", FactoryStore()));
        factory.AddEndPattern();
        // A song on the factory store is refused even when forced, and nothing is written there.
        EXPECT_FALSE(factory.Save(true));
        EXPECT_FALSE(std::filesystem::exists(Factory() + "/songs/Mine.tnsn"));
    }

    TEST_F(SongFileTest, AFailedWriteIsReportedAndTheSongStaysDirty)
    {
        // A folder where the file should go cannot be replaced by the file.
        StoreTest::MakeFolder(UserPath() + "/songs/Blocked.tnsn");
        ASong song(UserSong("Blocked"));
        Fill(song, {FileEntry(AHardwareFile("patterns/One.tnpt", User()))});
        EXPECT_TRUE(song.IsDirty());
        EXPECT_FALSE(song.Save(false));
        EXPECT_TRUE(song.IsDirty());
    }

    TEST_F(SongFileTest, TheShippedTemplateIsWhatTheWriterWrites)
    {
        // The end entry alone plus the read-only flag make up the template; the forced save is
        // needed because the song is read-only.
        ASong song(UserSong("NewSong"));
        song.AddEndPattern();
        song.SetWritable(false);
        ASSERT_TRUE(song.Save(true));
        const std::string written = Read(UserPath() + "/songs/NewSong.tnsn");
        // The written bytes must equal the template shipped in the source tree's factory folder,
        // byte for byte.
        EXPECT_EQ(written, Read(std::string(TANDOR_SOURCE_FACTORY_DIR) + "/songs/NewSong.tnsn")) << written;
        // Read back, it is a read-only song holding only its end entry.
        std::filesystem::create_directories(Factory() + "/songs");
        std::filesystem::copy_file(std::string(TANDOR_SOURCE_FACTORY_DIR) + "/songs/NewSong.tnsn",
                                   Factory() + "/songs/NewSong.tnsn");
        ASong placeholder(Manager().GetNewSong());
        ASSERT_TRUE(placeholder.Load());
        EXPECT_EQ("x1", Names(placeholder));
        EXPECT_FALSE(placeholder.Writable());
        EXPECT_FALSE(placeholder.IsDirty());
    }
}
