// The XML value helpers (LocalFileMng): every element of any document is read as a string,
// an integer, a float and a boolean from its parent, through both libraries.

#include "FuzzSupport.h"

#include "base/xml/LocalFileMng.h"
#include "base/xml/XmlFile.h"

#include <tinyxml.h>
#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>
#include <string>

using D2Urod::LocalFileMng;

namespace
{
    // Keeps the reads from being optimised away; unsigned, so it may wrap.
    unsigned gSink = 0;

    template <typename Node>
    void ReadValues(const Node* parent, const char* name)
    {
        if (name == nullptr)
            return;
        gSink += static_cast<unsigned>(LocalFileMng::readXmlString(parent, name, "default").size());
        gSink += static_cast<unsigned>(LocalFileMng::readXmlInt(parent, name, -1));
        const float value = LocalFileMng::readXmlFloat(parent, name, 0.5f);
        gSink += value == value ? 1u : 0u;
        gSink += LocalFileMng::readXmlBool(parent, name, true) ? 1u : 0u;
    }

    void Walk(const TiXmlNode* node, int depth)
    {
        if (depth > 64)
            return;
        for (const TiXmlElement* child = node->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        {
            ReadValues<TiXmlNode>(node, child->Value());
            Walk(child, depth + 1);
        }
    }

    void Walk(const tinyxml2::XMLNode* node, int depth)
    {
        if (depth > 64)
            return;
        for (const tinyxml2::XMLElement* child = node->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement())
        {
            ReadValues<tinyxml2::XMLNode>(node, child->Name());
            Walk(child, depth + 1);
        }
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    std::string error;
    TiXmlDocument first;
    XmlFile::Parse(text, size, first, error);
    Walk(&first, 0);
    tinyxml2::XMLDocument second;
    if (XmlFile::Parse(text, size, second, error))
        Walk(&second, 0);
    return 0;
}
