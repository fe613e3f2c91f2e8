/*
 * Tests the XmlUtil stream operators and container helpers on TinyXML trees. Two local types, a
 * file reference and a pattern entry, bring their own << and >> operators, which the pair, map and
 * array helpers call once per item. Each test builds or parses a tree, prints it with a stream
 * printer for an exact text comparison, and reads it back through a parsed Document. The checks
 * cover round trips, which malformed items make a read fail, and what the target container holds
 * afterwards. The file attribute writer and the tag and attribute name constants are checked last.
 */
#include "base/xml/XmlUtil.h"

#include "base/errors/AXmlException.h"
#include "base/files/AHardwareFile.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace XmlUtilTestTypes
{
    // Stands in for a file reference: written as a store element and a path element, and
    // refused on reading when the store element says "bad".
    struct TestFile
    {
        std::string store;
        std::string path;
        bool operator==(const TestFile& other) const { return store == other.store && path == other.path; }
    };

    // Writes two sibling child elements, Filesystem then FilePath, under the given node.
    // InsertEndChild copies the local elements, so they may go out of scope when the function
    // returns.
    TiXmlNode& operator<<(TiXmlNode& node, const TestFile& file)
    {
        TiXmlElement store("Filesystem");
        store << file.store;
        node.InsertEndChild(store);
        TiXmlElement path("FilePath");
        path << file.path;
        node.InsertEndChild(path);
        return node;
    }

    // Without a Filesystem element the file is left as it was and nothing is thrown. The throw for
    // "bad" comes before any field is assigned, so a rejected read never half-changes the file. A
    // missing FilePath keeps the old path.
    TiXmlNode& operator>>(TiXmlNode& node, TestFile& file)
    {
        TiXmlNode* store = node.FirstChild("Filesystem");
        TiXmlNode* path = node.FirstChild("FilePath");
        if (store == nullptr)
            return node;
        std::string storeName;
        *store >> storeName;
        if (storeName == "bad")
            throw std::runtime_error("unknown store");
        file.store = storeName;
        if (path != nullptr)
            *path >> file.path;
        return node;
    }

    // Stands in for a song's pattern entry.
    struct TestEntry
    {
        std::string name;
        int repeats = 0;
        bool operator==(const TestEntry& other) const { return name == other.name && repeats == other.repeats; }
    };

    // Writes the entry as two attributes on the element itself and adds no children, so the array
    // test prints each entry as a self-closing ArrayItem.
    TiXmlElement& operator<<(TiXmlElement& element, const TestEntry& entry)
    {
        element.SetAttribute("name", entry.name.c_str());
        element.SetAttribute("repeats", entry.repeats);
        return element;
    }

    // Throws unless the node is an element carrying a name attribute; that is the failure the
    // array cases rely on. QueryIntAttribute stores only on success, so a missing or non-numeric
    // repeats attribute keeps entry.repeats as it was.
    TiXmlNode& operator>>(TiXmlNode& node, TestEntry& entry)
    {
        const TiXmlElement* element = node.ToElement();
        if (element == nullptr || element->Attribute("name") == nullptr)
            throw std::runtime_error("entry without a name");
        entry.name = element->Attribute("name");
        element->QueryIntAttribute("repeats", &entry.repeats);
        return node;
    }
}

using XmlUtilTestTypes::TestEntry;
using XmlUtilTestTypes::TestFile;

namespace
{
    // The map type and the prototype pair handed to the map helpers; the pair's second half uses
    // TestFile's operators.
    typedef std::map<std::string, TestFile> FileMap;
    typedef std::pair<std::string, TestFile> FilePair;

    // Stream printing emits no indentation or line breaks, so every expected string below can be a
    // single literal.
    std::string Print(const TiXmlNode& node)
    {
        TiXmlPrinter printer;
        printer.SetStreamPrinting();
        node.Accept(&printer);
        return printer.Str();
    }

    // Parses a document; the root element is its first child.
    struct Document
    {
        // The parse result is not checked here; tests that need a root assert that Root() is
        // non-null before they use it.
        explicit Document(const std::string& text)
        {
            fDocument.Parse(text.c_str());
        }
        TiXmlElement* Root() { return fDocument.RootElement(); }
        TiXmlDocument fDocument;
    };
}

// Special characters are escaped on writing and restored on reading. Chaining << appends a second
// text child rather than replacing the first, so the last child holds "b".
TEST(XmlUtilTest, StringOperatorsRoundTripAndChain)
{
    TiXmlElement element("Name");
    element << std::string("Kick & <Snare>");
    EXPECT_EQ(Print(element), "<Name>Kick &amp; &lt;Snare&gt;</Name>");

    Document parsed(Print(element));
    std::string text;
    *parsed.Root() >> text;
    EXPECT_EQ(text, "Kick & <Snare>");

    TiXmlElement chained("Two");
    chained << std::string("a") << std::string("b");
    ASSERT_NE(chained.FirstChild(), nullptr);
    ASSERT_NE(chained.LastChild(), chained.FirstChild());
    EXPECT_EQ(chained.LastChild()->ValueStr(), "b");
}

// Reading must throw an AXmlException naming the missing node, and the target string must keep its
// old value.
TEST(XmlUtilTest, ReadingAStringFromAnEmptyNodeThrows)
{
    TiXmlElement empty("Empty");
    std::string text = "unchanged";
    try
    {
        empty >> text;
        FAIL() << "no exception";
    }
    catch (const AXmlException& e)
    {
        const std::string what = e.what();
        EXPECT_NE(what.find("Missing node reading a string"), std::string::npos) << what;
    }
    EXPECT_EQ(text, "unchanged");
}

// The key goes into PairFirstItem as text; the value goes into PairSecondItem as whatever
// TestFile's << writes.
TEST(XmlUtilTest, PairOperatorsRoundTrip)
{
    TiXmlElement item("MapItem");
    item << FilePair("delay", TestFile{"User", "effects/delay/Echo.tnep"});
    EXPECT_EQ(Print(item), "<MapItem><PairFirstItem>delay</PairFirstItem><PairSecondItem><Filesystem>User</Filesystem>"
                           "<FilePath>effects/delay/Echo.tnep</FilePath></PairSecondItem></MapItem>");

    Document parsed(Print(item));
    FilePair read;
    *parsed.Root() >> read;
    EXPECT_EQ(read.first, "delay");
    EXPECT_EQ(read.second, (TestFile{"User", "effects/delay/Echo.tnep"}));
}

// A missing key element yields the empty key, overwriting "old". A missing value element yields a
// default TestFile rather than the {"User","a"} left from the first read.
TEST(XmlUtilTest, PairWithMissingPartsReadsEmptyKeyOrDefaultFile)
{
    Document noKey("<MapItem><PairSecondItem><Filesystem>User</Filesystem><FilePath>a</FilePath></PairSecondItem></MapItem>");
    FilePair read("old", TestFile{"x", "y"});
    *noKey.Root() >> read;
    EXPECT_EQ(read.first, "");
    EXPECT_EQ(read.second, (TestFile{"User", "a"}));

    Document noFile("<MapItem><PairFirstItem>k</PairFirstItem></MapItem>");
    *noFile.Root() >> read;
    EXPECT_EQ(read.first, "k");
    EXPECT_EQ(read.second, TestFile());
}

// The key "k" is readable, yet after the value throws, neither half of the pair may have changed.
TEST(XmlUtilTest, FailedPairReadLeavesThePairUnchanged)
{
    Document badFile("<MapItem><PairFirstItem>k</PairFirstItem><PairSecondItem><Filesystem>bad</Filesystem>"
                     "</PairSecondItem></MapItem>");
    FilePair read("old", TestFile{"x", "y"});
    EXPECT_THROW(*badFile.Root() >> read, std::runtime_error);
    EXPECT_EQ(read.first, "old");
    EXPECT_EQ(read.second, (TestFile{"x", "y"}));
}

// Keys inserted as b then a come out with a first, in std::map order. Reading replaces the whole
// map, so the "stale" entry is gone afterwards.
TEST(XmlUtilTest, MapRoundTripsInKeyOrder)
{
    FileMap written;
    written["b"] = TestFile{"User", "effects/b.tnep"};
    written["a"] = TestFile{"Factory", "effects/a.tnep"};

    TiXmlElement song("SongData");
    ASSERT_TRUE(XmlUtil::WriteXmlMap(&song, "PresetMap", written, FilePair()));
    const std::string text = Print(song);
    EXPECT_LT(text.find("<PairFirstItem>a<"), text.find("<PairFirstItem>b<"));

    Document parsed(text);
    FileMap read;
    read["stale"] = TestFile();
    EXPECT_TRUE(XmlUtil::ReadXmlMap(parsed.Root(), "PresetMap", read, FilePair()));
    EXPECT_EQ(read, written);
}

// Every case starts from {"keep": K}. A missing tag element returns false and keeps the map. A
// present tag element empties it first. Among duplicate keys the first wins. A failure returns
// false, keeps the items read before it and stops the read, so "z" is never reached. The
// rejected-file case ends empty because the map was emptied before its only item failed.
TEST(XmlUtilTest, MapReadingCases)
{
    struct Case
    {
        const char* name;
        const char* xml;
        bool result;
        FileMap expected;  // after the read; the map starts as {"keep": K}
    };
    const TestFile keep{"K", "k"};
    const TestFile first{"User", "first"};
    const Case cases[] = {
        {"no tag element", "<Song><Other/></Song>", false, {{"keep", keep}}},
        {"empty tag element", "<Song><PresetMap/></Song>", true, {}},
        {"duplicate keys keep the first",
         "<Song><PresetMap>"
         "<MapItem><PairFirstItem>d</PairFirstItem><PairSecondItem><Filesystem>User</Filesystem><FilePath>first</FilePath></PairSecondItem></MapItem>"
         "<MapItem><PairFirstItem>d</PairFirstItem><PairSecondItem><Filesystem>User</Filesystem><FilePath>second</FilePath></PairSecondItem></MapItem>"
         "</PresetMap></Song>",
         true, {{"d", first}}},
        {"other children are skipped",
         "<Song><PresetMap><Junk/>"
         "<MapItem><PairFirstItem>d</PairFirstItem><PairSecondItem><Filesystem>User</Filesystem><FilePath>first</FilePath></PairSecondItem></MapItem>"
         "</PresetMap></Song>",
         true, {{"d", first}}},
        {"item without a key element reads the empty key",
         "<Song><PresetMap><MapItem><PairSecondItem><Filesystem>User</Filesystem><FilePath>first</FilePath></PairSecondItem></MapItem>"
         "</PresetMap></Song>",
         true, {{"", first}}},
        {"item without a file element reads a default file",
         "<Song><PresetMap><MapItem><PairFirstItem>d</PairFirstItem></MapItem></PresetMap></Song>", true,
         {{"d", TestFile()}}},
        {"key without text fails, earlier entries stay",
         "<Song><PresetMap>"
         "<MapItem><PairFirstItem>d</PairFirstItem><PairSecondItem><Filesystem>User</Filesystem><FilePath>first</FilePath></PairSecondItem></MapItem>"
         "<MapItem><PairFirstItem/></MapItem>"
         "<MapItem><PairFirstItem>z</PairFirstItem></MapItem>"
         "</PresetMap></Song>",
         false, {{"d", first}}},
        {"rejected file fails",
         "<Song><PresetMap><MapItem><PairFirstItem>d</PairFirstItem><PairSecondItem><Filesystem>bad</Filesystem></PairSecondItem></MapItem>"
         "</PresetMap></Song>",
         false, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Document parsed(c.xml);
        ASSERT_NE(parsed.Root(), nullptr);
        // A fresh map for each case, so one case's leftovers cannot decide the next case's result.
        FileMap map = {{"keep", keep}};
        EXPECT_EQ(XmlUtil::ReadXmlMap(parsed.Root(), "PresetMap", map, FilePair()), c.result);
        EXPECT_EQ(map, c.expected);
    }
    FileMap untouched = {{"keep", keep}};
    // A null parent returns false and leaves the map alone.
    EXPECT_FALSE(XmlUtil::ReadXmlMap(nullptr, "PresetMap", untouched, FilePair()));
    EXPECT_EQ(untouched.size(), 1u);
}

// Duplicate names stay, in written order. The stale entry is replaced, not kept in front.
TEST(XmlUtilTest, ArrayRoundTripsInOrder)
{
    const std::list<TestEntry> written = {{"Verse", 2}, {"Chorus", 4}, {"Verse", 1}};
    TiXmlElement song("SongData");
    ASSERT_TRUE(XmlUtil::WriteXmlArray(&song, "PatternArray", written, TestEntry()));
    EXPECT_EQ(Print(song), "<SongData><PatternArray><ArrayItem name=\"Verse\" repeats=\"2\" />"
                           "<ArrayItem name=\"Chorus\" repeats=\"4\" /><ArrayItem name=\"Verse\" repeats=\"1\" />"
                           "</PatternArray></SongData>");

    Document parsed(Print(song));
    std::list<TestEntry> read = {{"stale", 9}};
    EXPECT_TRUE(XmlUtil::ReadXmlArray(parsed.Root(), "PatternArray", read, TestEntry()));
    EXPECT_EQ(read, written);
}

// Each case starts from {keep}. The nameless ArrayItem throws in >>, which ends the read with
// false, so "C" is never read. A child with another tag is skipped even though it has a name.
TEST(XmlUtilTest, ArrayReadingCases)
{
    struct Case
    {
        const char* name;
        const char* xml;
        bool result;
        std::vector<TestEntry> expected;  // the container starts as {keep}
    };
    const TestEntry keep{"keep", 1};
    const Case cases[] = {
        {"no tag element", "<Song/>", false, {keep}},
        {"empty tag element", "<Song><PatternArray/></Song>", true, {}},
        {"failing item stops the read",
         "<Song><PatternArray><ArrayItem name=\"A\" repeats=\"3\"/><ArrayItem/><ArrayItem name=\"C\"/></PatternArray></Song>",
         false, {{"A", 3}}},
        {"other children are skipped",
         "<Song><PatternArray><Other name=\"X\"/><ArrayItem name=\"A\" repeats=\"3\"/></PatternArray></Song>", true,
         {{"A", 3}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Document parsed(c.xml);
        ASSERT_NE(parsed.Root(), nullptr);
        std::vector<TestEntry> items = {keep};
        EXPECT_EQ(XmlUtil::ReadXmlArray(parsed.Root(), "PatternArray", items, TestEntry()), c.result);
        EXPECT_EQ(items, c.expected);
    }
}

// Both writers return false on a null parent. Empty containers still produce an empty tag element,
// which a reader then treats as present but empty.
TEST(XmlUtilTest, WritersRefuseANullParentAndWriteEmptyContainers)
{
    EXPECT_FALSE(XmlUtil::WriteXmlArray(nullptr, "PatternArray", std::list<TestEntry>{{"A", 1}}, TestEntry()));
    EXPECT_FALSE(XmlUtil::WriteXmlMap(nullptr, "PresetMap", FileMap{{"a", TestFile()}}, FilePair()));

    TiXmlElement song("SongData");
    EXPECT_TRUE(XmlUtil::WriteXmlArray(&song, "PatternArray", std::list<TestEntry>(), TestEntry()));
    EXPECT_TRUE(XmlUtil::WriteXmlMap(&song, "PresetMap", FileMap(), FilePair()));
    EXPECT_EQ(Print(song), "<SongData><PatternArray /><PresetMap /></SongData>");
}

// The path attribute drops the file path's leading slash, and the filesystem attribute holds the
// filesystem's second constructor argument, "User". The attributes survive printing and parsing.
TEST(XmlUtilTest, FileAttributes)
{
    const AFilesystem user("0a1b", "User", AFilesystem::MountInfo(), "");
    const AHardwareFile file("/patterns/HIPHOP.Beat 1.tnpt", user);
    TiXmlElement element("LastPattern");
    XmlUtil::SetFileAttributes(element, file);
    EXPECT_STREQ(element.Attribute(XmlUtil::kPathAttribute), "patterns/HIPHOP.Beat 1.tnpt");
    EXPECT_STREQ(element.Attribute(XmlUtil::kFileSystemAttribute), "User");
    EXPECT_STREQ(XmlUtil::kPathAttribute, "path");
    EXPECT_STREQ(XmlUtil::kFileSystemAttribute, "filesystem");
    EXPECT_STREQ(XmlUtil::kArrayItemTag, "ArrayItem");
    EXPECT_STREQ(XmlUtil::kMapItemTag, "MapItem");

    Document parsed(Print(element));
    EXPECT_STREQ(parsed.Root()->Attribute("path"), "patterns/HIPHOP.Beat 1.tnpt");
    EXPECT_STREQ(parsed.Root()->Attribute("filesystem"), "User");
}
