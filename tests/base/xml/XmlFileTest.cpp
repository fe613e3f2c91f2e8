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
}
