#include "base/xml/XmlFile.h"

#include "TempHome.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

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

// How deep the elements of a document nest, walked without recursion.
template <typename Document>
size_t ElementDepth(const Document& document)
{
    size_t deepest = 0;
    std::vector<std::pair<decltype(document.FirstChildElement()), size_t>> pending;
    for (auto child = document.FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        pending.emplace_back(child, 1);
    while (!pending.empty())
    {
        const auto [element, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        for (auto child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
            pending.emplace_back(child, depth + 1);
    }
    return deepest;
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

// What opens a level, as deep as the parsers' elements nest (an empty element too, while it is
// read), and what does not: end tags, comments, CDATA, declarations and markup inside attribute
// values.
TEST(XmlFile, CountsOnlyTheLevelsTheParsersOpen)
{
    const struct
    {
        std::string text;
        size_t depth;
    } cases[] = {
        {"", 0},
        {"plain text > not markup", 0},
        {"<a/>", 1},
        {"<a></a>", 1},
        {"<?xml version=\"1.0\"?><a><b>x</b><b/><b n=\"/\">y</b></a>", 2},
        {"<a>" + std::string(5000, ' ') + Nested(5000, "<b/>", "") + "</a>", 2},
        {"<?pi a='1'?><a><!-- <b><b><b> --><![CDATA[<c><c><c>]]><!DOCTYPE d></a>", 1},
        {"<?xml version=\"1.0\" encoding='UTF-8' standalone=\"no\" ?><!DOCTYPE a [<!ENTITY e \"<b>\">]><a/>", 1},
        {"<a x=\"<b><b>\" y='<c>'><d/></a>", 2},
        {"<a>caf\xC3\xA9 &#x41;&#65;&amp;<b n='\xE2\x82\xAC'/></a>", 2},
        {"</a></a></a><b><c/></b>", 2},
        // Without a declaration or byte order mark TinyXML reads byte by byte: Latin-1 is safe.
        {"<a n='caf\xE9'>caf\xE9</a>", 1},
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

// Markup either parser reads otherwise than a plain walk of the text, repeated so that a walk
// taken in would let the parsers nest far past the limit while it counts a few levels: every
// such document is refused, or counted as deep as the parsers go, and neither parser goes past
// the limit through XmlFile. Each shape hides end tags from a parser (or start tags from the
// walk) in its own way.
TEST(XmlFile, RefusesMarkupEitherParserReadsOtherwise)
{
    const size_t n = 500;
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const auto repeat = [](const std::string& block, size_t times) {
        std::string text;
        for (size_t i = 0; i < times; ++i)
            text += block;
        return text;
    };
    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"a declaration inside an element, '>' in its quoted value",
         "<r>" + repeat("<a><?xml version='></a>'?>", n) + "</r>"},
        {"a declaration hiding a comment's start in its quoted value",
         "<?xml version='> <!--'?>" + Nested(n) + "-->"},
        {"a processing instruction read up to '?>' by one parser and '>' by the other",
         "<?pi > <!-- ?>" + Nested(n) + "-->"},
        {"a processing instruction inside an element", "<r>" + repeat("<a><?pi ></a>?>", n) + "</r>"},
        {"a UTF-8 lead byte before an end tag", utf8 + "<r>" + repeat("<a>\xE0</a>", n) + "</r>"},
        {"a UTF-8 lead byte before a closing quote", utf8 + "<r>" + repeat("<a b='\xC3'></a>'>", n) + "</r>"},
        {"a byte order mark, then a lead byte before an end tag", "\xEF\xBB\xBF<r>" + repeat("<a>\xF0</a>", n) + "</r>"},
        {"a character reference across an end tag", "<r>" + repeat("<a>&#x</a>x41;", n) + "</r>"},
        {"a decimal character reference across an end tag", "<r>" + repeat("<a>&#</a>#65;", n) + "</r>"},
        {"a character reference across a closing quote", "<r>" + repeat("<a b=\"&#x\"></a>x41;\">", n) + "</r>"},
        {"white space after '<'", Nested(n, "< a>", "</ a>")},
        {"a name starting with ':'", "<r>" + repeat("<:a x='>'><b>", n) + "</r>"},
        {"a name starting with 0x7F", Nested(n, "<\x7F>", "</\x7F>")},
        {"a NUL inside a UTF-8 sequence", utf8 + "<r>\xF0" + std::string(1, '\0') + "xx" + Nested(n) + "</r>"},
    };
    for (const auto& item : cases)
    {
        const size_t scanned = XmlFile::NestingDepth(item.text.data(), item.text.size());
        std::string error;
        TiXmlDocument tiny;
        XmlFile::Parse(item.text.data(), item.text.size(), tiny, error);
        // TinyXML keeps what it built before an error.
        const size_t tinyDepth = ElementDepth(tiny);
        EXPECT_LE(tinyDepth, XmlFile::kMaxDepth) << item.what;
        EXPECT_TRUE(scanned == XmlFile::kUnsafeMarkup || tinyDepth <= scanned) << item.what;

        tinyxml2::XMLDocument tiny2;
        const bool read2 = XmlFile::Parse(item.text.data(), item.text.size(), tiny2, error);
        // TinyXML-2 stops with an error of its own at 100 levels.
        EXPECT_NE(tiny2.ErrorID(), tinyxml2::XML_ELEMENT_DEPTH_EXCEEDED) << item.what;
        const size_t tiny2Depth = read2 ? ElementDepth(tiny2) : 0;
        EXPECT_LE(tiny2Depth, XmlFile::kMaxDepth) << item.what;
        EXPECT_TRUE(scanned == XmlFile::kUnsafeMarkup || tiny2Depth <= scanned) << item.what;
    }

    // A song of 5,000 blocks of 60 open elements, each followed by a declaration whose value
    // holds 60 end tags, scanned as a few levels once and parsed 300,000 deep: refused now,
    // saying where.
    std::string song = "<?xml version=\"1.0\"?>\n<SongData>\n";
    for (int block = 0; block < 5000; ++block)
        song += repeat("<a>", 60) + "<?xml version='>" + repeat("</a>", 60) + "'?>";
    song += "</SongData>\n";
    std::string error;
    TiXmlDocument tiny;
    EXPECT_FALSE(XmlFile::Parse(song.data(), song.size(), tiny, error));
    EXPECT_EQ(tiny.RootElement(), nullptr);
    EXPECT_EQ(error, "markup the program does not read at line 3");
    tinyxml2::XMLDocument tiny2;
    EXPECT_FALSE(XmlFile::Parse(song.data(), song.size(), tiny2, error));
}

// Markup the program never writes is refused in whichever nesting it stands.
TEST(XmlFile, RefusesMarkupThatCouldHideLevels)
{
    const char* const refused[] = {
        "<a><?xml version='1.0'?></a>",
        "<a><?pi?></a>",
        "<?pi free text?><a/>",
        "<?pi a=\"x y\"?><a/>",
        "<?pi a='1'><a/>",
        "<a>< b/></a>",
        "<a></ a></a>",
        "<a><1/></a>",
        "<a b=c></a>",
        "<a b></a>",
        "<a/ ></a>",
        "<a></a x>",
        "<a>&#x41</a>",
        "<a>&#xG;</a>",
        "<a b='&#12'></a>",
        "<?xml version='1.0'?><a>\xC3<b/></a>",
        "\xEF\xBB\xBF<a b='\xE0'></a>",
    };
    for (const char* text : refused)
        EXPECT_EQ(XmlFile::NestingDepth(text, std::strlen(text)), XmlFile::kUnsafeMarkup) << text;
}
}
