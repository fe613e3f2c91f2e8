/*
 * Tests LocalFileMng's XML readers and writers and its file copy. Each reader has one overload for
 * a TinyXML node and one for a TinyXML2 node. BothDocuments parses one XML text into both
 * libraries, and the tests call the two overloads side by side. They expect the same value except
 * where the libraries treat comment nodes differently. Readers return the given default when the
 * node, the element or its text is missing.
 */
#include "TempHome.h"

#include "base/xml/LocalFileMng.h"

#include <gtest/gtest.h>

#include <tinyxml.h>
#include <tinyxml2.h>

#include <fstream>
#include <limits>
#include <string>

using D2Urod::LocalFileMng;

namespace
{
    // The same XML read through both libraries.
    struct BothDocuments
    {
        // The root pointers stay null if parsing fails or no root element exists, which callers
        // assert against; they point into the documents held here.
        explicit BothDocuments(const std::string& xml)
        {
            tiny.Parse(xml.c_str());
            tiny2.Parse(xml.c_str());
            root1 = tiny.FirstChildElement("root");
            root2 = tiny2.FirstChildElement("root");
        }
        TiXmlDocument tiny;
        tinyxml2::XMLDocument tiny2;
        const TiXmlNode* root1 = nullptr;
        const tinyxml2::XMLNode* root2 = nullptr;
    };
}

TEST(LocalFileMngTest, NullNodeGivesTheDefaultEverywhere)
{
    // Each overload gets a null node of its own type and must return its default for every value
    // type.
    const TiXmlNode* none1 = nullptr;
    const tinyxml2::XMLNode* none2 = nullptr;
    EXPECT_EQ(LocalFileMng::readXmlString(none1, "a", "x"), "x");
    EXPECT_EQ(LocalFileMng::readXmlInt(none1, "a", 7), 7);
    EXPECT_FLOAT_EQ(LocalFileMng::readXmlFloat(none1, "a", 1.5f), 1.5f);
    EXPECT_TRUE(LocalFileMng::readXmlBool(none1, "a", true));
    EXPECT_EQ(LocalFileMng::readXmlString(none2, "a", "x"), "x");
    EXPECT_EQ(LocalFileMng::readXmlInt(none2, "a", 7), 7);
    EXPECT_FLOAT_EQ(LocalFileMng::readXmlFloat(none2, "a", 1.5f), 1.5f);
    EXPECT_TRUE(LocalFileMng::readXmlBool(none2, "a", true));
}

TEST(LocalFileMngTest, ConversionsMatchInBothLibraries)
{
    struct Case
    {
        const char* text;   // element content; nullptr for an absent element
        int asInt;
        float asFloat;
        bool asBool;
    };
    // Defaults: int 42, float 1.0, bool true. Text that holds no number gives the number's
    // default, as a missing element does; an integer beyond the int range its nearest end, a
    // float beyond the float range an infinity. A flag is true for "true" only.
    const Case cases[] = {
        {"0.8", 0, 0.8f, false},
        {"12abc", 12, 12.0f, false},
        {"abc", 42, 1.0f, false},
        {"loud", 42, 1.0f, false},
        {"1.9", 1, 1.9f, false},
        {" -3", -3, -3.0f, false},
        {"+7", 7, 7.0f, false},
        {"-", 42, 1.0f, false},
        {"true", 42, 1.0f, true},
        {"false", 42, 1.0f, false},
        {"TRUE", 42, 1.0f, false},
        {"1", 1, 1.0f, false},
        {"99999999999", std::numeric_limits<int>::max(), 99999999999.0f, false},
        {"-1e300", -1, -std::numeric_limits<float>::infinity(), false},
        {"1e-400", 1, 0.0f, false},
        {"", 42, 1.0f, true},
        {nullptr, 42, 1.0f, true},
    };
    // Numbers are read from the leading part of the text: 12abc gives 12, and 1.9 gives int 1. For
    // -1e300 the integer read stops at the e, giving -1, while as a float it overflows to minus
    // infinity; 1e-400 underflows to 0. The absent row builds a root with another child, so the
    // root itself still exists.
    for (const auto& c : cases)
    {
        const std::string xml = c.text == nullptr ? "<root><other>5</other></root>"
                                                  : std::string("<root><v>") + c.text + "</v></root>";
        BothDocuments doc(xml);
        ASSERT_NE(doc.root1, nullptr);
        ASSERT_NE(doc.root2, nullptr);
        const std::string label = c.text == nullptr ? "(absent)" : c.text;
        EXPECT_EQ(LocalFileMng::readXmlInt(doc.root1, "v", 42), c.asInt) << label;
        EXPECT_EQ(LocalFileMng::readXmlInt(doc.root2, "v", 42), c.asInt) << label;
        EXPECT_FLOAT_EQ(LocalFileMng::readXmlFloat(doc.root1, "v", 1.0f), c.asFloat) << label;
        EXPECT_FLOAT_EQ(LocalFileMng::readXmlFloat(doc.root2, "v", 1.0f), c.asFloat) << label;
        EXPECT_EQ(LocalFileMng::readXmlBool(doc.root1, "v", true), c.asBool) << label;
        EXPECT_EQ(LocalFileMng::readXmlBool(doc.root2, "v", true), c.asBool) << label;
    }
}

TEST(LocalFileMngTest, EmptyElementFormsReadAsTheDefault)
{
    // A self-closing element and an empty open-close pair both have no text, so the string reader
    // falls back to its default.
    for (const char* xml : {"<root><v/></root>", "<root><v></v></root>"})
    {
        BothDocuments doc(xml);
        EXPECT_EQ(LocalFileMng::readXmlString(doc.root1, "v", "dflt"), "dflt") << xml;
        EXPECT_EQ(LocalFileMng::readXmlString(doc.root2, "v", "dflt"), "dflt") << xml;
    }
}

TEST(LocalFileMngTest, OnlyTinyXmlFindsACommentOfTheSameName)
{
    // The comment comes first and carries the element's name as its text. The TinyXML reader stops
    // at it and returns the default 1.0, while the TinyXML2 reader reaches the element and reads
    // 0.8. An absent name still gives the default.
    BothDocuments doc("<root><!--volume--><volume>0.8</volume></root>");
    EXPECT_FLOAT_EQ(LocalFileMng::readXmlFloat(doc.root1, "volume", 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(LocalFileMng::readXmlFloat(doc.root2, "volume", 1.0f), 0.8f);
    EXPECT_FLOAT_EQ(LocalFileMng::readXmlFloat(doc.root2, "gain", 1.0f), 1.0f);
}

// Typed values written through TinyXML read back, with their defaults for absent names,
// through both libraries.
TEST(LocalFileMngTest, WrittenValuesRoundTrip)
{
    TiXmlDocument written;
    TiXmlElement root("root");
    // The markup characters must be escaped on writing and restored on reading for the string to
    // round-trip.
    LocalFileMng::writeXmlString(&root, "name", "Kit <one> & \"two\"");
    LocalFileMng::writeXmlString(&root, "count", std::to_string(-17));
    LocalFileMng::writeXmlString(&root, "level", "0.625");
    LocalFileMng::writeXmlBool(&root, "isMuted", false);
    LocalFileMng::writeXmlBool(&root, "isMuted", true);   // a second element; readers see the first
    LocalFileMng::writeXmlBool(&root, "loop", true);
    written.InsertEndChild(root);
    TiXmlPrinter printer;
    written.Accept(&printer);

    BothDocuments doc(printer.Str());
    // Walking siblings by name confirms the writer appended a second isMuted element rather than
    // replacing the first.
    int mutedCount = 0;
    for (const TiXmlNode* n = doc.root1->FirstChild("isMuted"); n != nullptr; n = n->NextSibling("isMuted"))
        ++mutedCount;
    EXPECT_EQ(mutedCount, 2);

    EXPECT_EQ(LocalFileMng::readXmlString(doc.root1, "name", ""), "Kit <one> & \"two\"");
    EXPECT_EQ(LocalFileMng::readXmlString(doc.root2, "name", ""), "Kit <one> & \"two\"");
    EXPECT_EQ(LocalFileMng::readXmlInt(doc.root1, "count", 0), -17);
    EXPECT_EQ(LocalFileMng::readXmlInt(doc.root2, "count", 0), -17);
    EXPECT_FLOAT_EQ(LocalFileMng::readXmlFloat(doc.root1, "level", 0), 0.625f);
    EXPECT_FLOAT_EQ(LocalFileMng::readXmlFloat(doc.root2, "level", 0), 0.625f);
    // Both readers see the first isMuted, written false, so the default true is not used.
    EXPECT_FALSE(LocalFileMng::readXmlBool(doc.root1, "isMuted", true));
    EXPECT_FALSE(LocalFileMng::readXmlBool(doc.root2, "isMuted", true));
    EXPECT_TRUE(LocalFileMng::readXmlBool(doc.root1, "loop", false));
    EXPECT_TRUE(LocalFileMng::readXmlBool(doc.root2, "loop", false));
    EXPECT_EQ(LocalFileMng::readXmlString(doc.root1, "missing", "fallback"), "fallback");
    EXPECT_EQ(LocalFileMng::readXmlInt(doc.root2, "missing", 3), 3);
}

TEST(LocalFileMngTest, FileCopy)
{
    TestSupport::TempFolder folder;
    std::string content;
    // 1300 bytes of repeating letters give content whose order a copy must keep.
    for (int i = 0; i < 1300; ++i)
        content += static_cast<char>('a' + i % 26);
    const std::string source = folder / "source.bin";
    ASSERT_TRUE(TestSupport::WriteTextFile(source, content));

    LocalFileMng::fileCopy(source, folder / "copy.bin");
    EXPECT_EQ(TestSupport::ReadTextFile(folder / "copy.bin"), content);

    // Copying a file onto itself must leave its content intact.
    LocalFileMng::fileCopy(source, source);
    EXPECT_EQ(TestSupport::ReadTextFile(source), content);

    // A missing source creates no destination file.
    LocalFileMng::fileCopy(folder / "absent.bin", folder / "never.bin");
    EXPECT_FALSE(std::ifstream(folder / "never.bin").good());
}
