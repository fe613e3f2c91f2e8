/*
 * Reads typed values from the child elements of TinyXML or TinyXML-2 nodes, writes string and flag
 * children to TinyXML nodes, and copies files byte for byte. Each public reader forwards to a
 * template that finds the child's text through the FindValue overload for its node type and then
 * parses it. The parse writes into a variable already holding the caller's default.
 */
#include "base/xml/LocalFileMng.h"

#include "base/xml/XmlUtil.h"

#include <tinyxml.h>
#include <tinyxml2.h>

#include <cstdio>

namespace D2Urod
{
namespace
{
    // The value text of the child `name`, or false when there is none.
    bool FindValue(const TiXmlNode* node, const std::string& name, std::string& text)
    {
        if (node == nullptr)
            return false;
        // Only the first child with this name is read; later children of the same name are
        // ignored.
        const TiXmlNode* child = node->FirstChild(name.c_str());
        if (child == nullptr)
            return false;
        // An empty element such as <name/> has no child node, so it reads as missing and the
        // caller gets the default.
        const TiXmlNode* content = child->FirstChild();
        if (content == nullptr)
            return false;
        text = content->Value();
        return true;
    }

    bool FindValue(const tinyxml2::XMLNode* node, const std::string& name, std::string& text)
    {
        if (node == nullptr)
            return false;
        const tinyxml2::XMLElement* child = node->FirstChildElement(name.c_str());
        if (child == nullptr)
            return false;
        const tinyxml2::XMLNode* content = child->FirstChild();
        // Value() is checked for null before assignment, because building a std::string from a
        // null pointer is undefined.
        if (content == nullptr || content->Value() == nullptr)
            return false;
        text = content->Value();
        return true;
    }

    template <typename Node>
    std::string ReadString(const Node* node, const std::string& name, const std::string& defaultValue)
    {
        std::string text;
        // The text is returned as found; nothing is trimmed here.
        return FindValue(node, name, text) ? text : defaultValue;
    }

    // A number or flag as every reader reads one (XmlUtil::ParseInt and the others): text that
    // does not parse gives the default.
    template <typename Node>
    int ReadInt(const Node* node, const std::string& name, int defaultValue)
    {
        std::string text;
        // Starting from the default means a failed parse leaves the default in place, since the
        // parser's result is the only thing returned.
        int value = defaultValue;
        if (FindValue(node, name, text))
            XmlUtil::ParseInt(text.c_str(), value);
        return value;
    }

    template <typename Node>
    float ReadFloat(const Node* node, const std::string& name, float defaultValue)
    {
        std::string text;
        float value = defaultValue;
        if (FindValue(node, name, text))
            XmlUtil::ParseFloat(text.c_str(), value);
        return value;
    }

    template <typename Node>
    bool ReadBool(const Node* node, const std::string& name, bool defaultValue)
    {
        std::string text;
        bool value = defaultValue;
        if (FindValue(node, name, text))
            XmlUtil::ParseBool(text.c_str(), value);
        return value;
    }
}

std::string LocalFileMng::readXmlString(const TiXmlNode* node, const std::string& name, const std::string& defaultValue, bool, bool)
{
    return ReadString(node, name, defaultValue);
}

int LocalFileMng::readXmlInt(const TiXmlNode* node, const std::string& name, int defaultValue, bool, bool)
{
    return ReadInt(node, name, defaultValue);
}

float LocalFileMng::readXmlFloat(const TiXmlNode* node, const std::string& name, float defaultValue, bool, bool)
{
    return ReadFloat(node, name, defaultValue);
}

bool LocalFileMng::readXmlBool(const TiXmlNode* node, const std::string& name, bool defaultValue, bool)
{
    return ReadBool(node, name, defaultValue);
}

std::string LocalFileMng::readXmlString(const tinyxml2::XMLNode* node, const std::string& name, const std::string& defaultValue, bool, bool)
{
    return ReadString(node, name, defaultValue);
}

int LocalFileMng::readXmlInt(const tinyxml2::XMLNode* node, const std::string& name, int defaultValue, bool, bool)
{
    return ReadInt(node, name, defaultValue);
}

float LocalFileMng::readXmlFloat(const tinyxml2::XMLNode* node, const std::string& name, float defaultValue, bool, bool)
{
    return ReadFloat(node, name, defaultValue);
}

bool LocalFileMng::readXmlBool(const tinyxml2::XMLNode* node, const std::string& name, bool defaultValue, bool)
{
    return ReadBool(node, name, defaultValue);
}

void LocalFileMng::writeXmlString(TiXmlNode* node, const std::string& name, const std::string& text)
{
    // Once linked, the new element and its text belong to the node's tree and are freed with the
    // document.
    auto* element = new TiXmlElement(name.c_str());
    element->LinkEndChild(new TiXmlText(text.c_str()));
    node->LinkEndChild(element);
}

void LocalFileMng::writeXmlBool(TiXmlNode* node, const std::string& name, bool value)
{
    // Only the exact text "true" reads back as true, so a written flag survives a round trip
    // through readXmlBool.
    writeXmlString(node, name, value ? "true" : "false");
}

void LocalFileMng::fileCopy(const std::string& source, const std::string& destination)
{
    // Without this check, opening the destination with "wb" would empty the source before any byte
    // was read.
    if (source == destination)
        return;
    FILE* input = std::fopen(source.c_str(), "rb");
    if (input == nullptr)
        return;
    // The destination is opened only after the source has opened, so a missing source leaves the
    // destination untouched.
    FILE* output = std::fopen(destination.c_str(), "wb");
    if (output == nullptr)
    {
        std::fclose(input);
        return;
    }
    char buffer[512];
    // feof turns true only after a short read. For a 1200-byte file the loop reads 512, 512 and
    // then 176 bytes, writes each block, and ends.
    while (!std::feof(input))
    {
        const std::size_t count = std::fread(buffer, 1, sizeof(buffer), input);
        if (count > 0)
            std::fwrite(buffer, 1, count, output);
        // A short read caused by an error stops the copy, leaving whatever was already written in
        // the destination.
        if (count < sizeof(buffer) && std::ferror(input))
            break;
    }
    std::fclose(output);
    std::fclose(input);
}
}
