#include "base/xml/XmlFile.h"

#include "TempHome.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <tinyxml2.h>

namespace
{
using TestSupport::ReadTextFile;
using TestSupport::TempFolder;
using TestSupport::WriteTextFile;

TEST(XmlFile, ReadsBothLibrariesAndNormalisesLineEnds)
{
    TempFolder folder;
    const std::string path = folder / "a.xml";
    ASSERT_TRUE(WriteTextFile(path, "<?xml version=\"1.0\"?>\r\n<root>\r\n<value>a\rb</value></root>\r\n"));
    std::string error;

    TiXmlDocument tiny;
    ASSERT_TRUE(XmlFile::Load(path, tiny, error)) << error;
    // TinyXML condenses white space of its own accord; no carriage return survives.
    EXPECT_STREQ(tiny.RootElement()->FirstChildElement("value")->GetText(), "a b");

    tinyxml2::XMLDocument tiny2;
    ASSERT_TRUE(XmlFile::Load(path, tiny2, error)) << error;
    EXPECT_STREQ(tiny2.RootElement()->FirstChildElement("value")->GetText(), "a\nb");
}

// Files that end inside element text with a UTF-8 lead byte: TinyXML steps over the
// sequence's length, which must stay inside the padded buffer (ASan sees it otherwise).
TEST(XmlFile, RefusesBrokenFilesWithoutReadingPastThem)
{
    const std::string cases[] = {
        std::string("<?xml version=\"1.0\"?>\n<vozozuzu_preferences><lastNews>\xC9", 55),
        std::string("<?xml version=\"1.0\"?>\n<song><name>\xF4"),
        std::string(""),
        std::string("not xml at all"),
        std::string("<a><b></a>"),
        std::string("<a>\0</a>", 8),
    };
    for (const std::string& data : cases)
    {
        std::string error;
        TiXmlDocument tiny;
        tinyxml2::XMLDocument tiny2;
        EXPECT_FALSE(XmlFile::Parse(data.data(), data.size(), tiny, error)) << data;
        EXPECT_FALSE(error.empty());
        XmlFile::Parse(data.data(), data.size(), tiny2, error);   // must only not crash
    }
}

TEST(XmlFile, ReportsMissingFilesByName)
{
    TempFolder folder;
    std::string error;
    TiXmlDocument tiny;
    EXPECT_FALSE(XmlFile::Load(folder / "none.xml", tiny, error));
    EXPECT_NE(error.find("none.xml"), std::string::npos);
}

TEST(XmlFile, SavesAtomicallyAndReadsBack)
{
    TempFolder folder;
    const std::string path = folder / "doc.xml";
    TiXmlDocument tiny;
    tiny.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement("root");
    root->SetAttribute("n", 3);
    tiny.LinkEndChild(root);
    std::string error;
    ASSERT_TRUE(XmlFile::Save(path, tiny, error)) << error;

    tinyxml2::XMLDocument back;
    ASSERT_TRUE(XmlFile::Load(path, back, error)) << error;
    EXPECT_EQ(back.RootElement()->IntAttribute("n"), 3);
    ASSERT_TRUE(XmlFile::Save(path, back, error)) << error;
    EXPECT_NE(ReadTextFile(path).find("<root n=\"3\""), std::string::npos);

    EXPECT_FALSE(XmlFile::Save(folder / "no/such/folder.xml", tiny, error));
}

// Elements nested `depth` deep around `inner`.
std::string Nested(size_t depth, const std::string& open = "<a>", const std::string& close = "</a>",
                   const std::string& inner = std::string())
{
    std::string text;
    text.reserve(depth * (open.size() + close.size()) + inner.size());
    for (size_t i = 0; i < depth; ++i)
        text += open;
    text += inner;
    for (size_t i = 0; i < depth; ++i)
        text += close;
    return text;
}

// Both parsers recurse once per level: a document deeper than the limit is refused before
// either sees it, through every reading route, and nothing deeper than the program's own files
// needs to be read.
TEST(XmlFile, RefusesDocumentsNestedTooDeeply)
{
    const std::string deep = Nested(200000);
    const struct
    {
        const char* what;
        std::string text;
    } refused[] = {
        {"closed", deep},
        {"never closed", Nested(200000, "<a>", "")},
        {"with attributes", Nested(200000, "<a n='1>2'>", "</a>")},
        {"one past the limit", Nested(XmlFile::kMaxDepth + 1)},
        {"inside a settings root", "<SimTandorSettings>" + Nested(40000, "<Mode>", "</Mode>") + "</SimTandorSettings>"},
    };
    for (const auto& item : refused)
    {
        std::string error;
        TiXmlDocument tiny;
        EXPECT_FALSE(XmlFile::Parse(item.text.data(), item.text.size(), tiny, error)) << item.what;
        EXPECT_NE(error.find("nested"), std::string::npos) << item.what << ": " << error;
        EXPECT_EQ(tiny.RootElement(), nullptr) << item.what;
        tinyxml2::XMLDocument tiny2;
        error.clear();
        EXPECT_FALSE(XmlFile::Parse(item.text.data(), item.text.size(), tiny2, error)) << item.what;
        EXPECT_NE(error.find("nested"), std::string::npos) << item.what << ": " << error;
    }

    TempFolder folder;
    const std::string path = folder / "deep.xml";
    ASSERT_TRUE(WriteTextFile(path, deep));
    std::string error;
    TiXmlDocument tiny;
    EXPECT_FALSE(XmlFile::Load(path, tiny, error));
    EXPECT_NE(error.find("deep.xml"), std::string::npos) << error;
    tinyxml2::XMLDocument tiny2;
    EXPECT_FALSE(XmlFile::Load(path, tiny2, error));
}

// What does not open a level: empty elements, end tags, comments, CDATA, declarations and
// markup inside attribute values.
TEST(XmlFile, CountsOnlyTheLevelsTheParsersOpen)
{
    const struct
    {
        std::string text;
        size_t depth;
    } cases[] = {
        {"", 0},
        {"plain text > not markup", 0},
        {"<a/>", 0},
        {"<a></a>", 1},
        {"<?xml version=\"1.0\"?><a><b>x</b><b/><b n=\"/\">y</b></a>", 2},
        {"<a>" + std::string(5000, ' ') + Nested(5000, "<b/>", "") + "</a>", 1},
        {"<a><!-- <b><b><b> --><![CDATA[<c><c><c>]]><!DOCTYPE d><?pi <e>?></a>", 1},
        {"<a x=\"<b><b>\" y='<c>'><d/></a>", 1},
        {"<a>< b>< c></a>", 1},
        {"</a></a></a><b><c/></b>", 1},
        {Nested(30), 30},
    };
    for (const auto& item : cases)
        EXPECT_EQ(XmlFile::NestingDepth(item.text.data(), item.text.size()), item.depth) << item.text.substr(0, 80);

    // The deepest document allowed is read by both parsers.
    const std::string limit = Nested(XmlFile::kMaxDepth, "<a>", "</a>", "text");
    std::string error;
    TiXmlDocument tiny;
    EXPECT_TRUE(XmlFile::Parse(limit.data(), limit.size(), tiny, error)) << error;
    tinyxml2::XMLDocument tiny2;
    EXPECT_TRUE(XmlFile::Parse(limit.data(), limit.size(), tiny2, error)) << error;
}
}
