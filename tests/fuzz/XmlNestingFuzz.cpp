// The depth scan of XmlFile against both parsers: every input the scan lets through is parsed
// by TinyXML and TinyXML-2, and neither may build elements nested deeper than the scan counted.
// A finding is markup that one parser reads otherwise than the scan (a deep enough document of
// that shape would take the parser's recursion past the stack).

#include "FuzzSupport.h"

#include "base/xml/XmlFile.h"

#include <tinyxml.h>
#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace
{
    // How deep the elements under the node nest, walked without recursion.
    template <typename Node, typename Element>
    size_t TreeDepth(const Node* node, const Element* (*first)(const Node*), const Element* (*next)(const Element*))
    {
        size_t deepest = 0;
        std::vector<std::pair<const Element*, size_t>> pending;
        for (const Element* child = first(node); child != nullptr; child = next(child))
            pending.emplace_back(child, 1);
        while (!pending.empty())
        {
            const auto [element, depth] = pending.back();
            pending.pop_back();
            if (depth > deepest)
                deepest = depth;
            for (const Element* child = first(element); child != nullptr; child = next(child))
                pending.emplace_back(child, depth + 1);
        }
        return deepest;
    }

    const TiXmlElement* FirstTiny(const TiXmlNode* node)
    {
        return node->FirstChildElement();
    }
    const TiXmlElement* NextTiny(const TiXmlElement* element)
    {
        return element->NextSiblingElement();
    }
    const tinyxml2::XMLElement* FirstTiny2(const tinyxml2::XMLNode* node)
    {
        return node->FirstChildElement();
    }
    const tinyxml2::XMLElement* NextTiny2(const tinyxml2::XMLElement* element)
    {
        return element->NextSiblingElement();
    }

    [[noreturn]] void Fail(const char* parser, size_t parsed, size_t scanned)
    {
        std::fprintf(stderr, "%s built elements %zu deep where the scan counted %zu\n", parser, parsed, scanned);
        std::abort();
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
    const size_t scanned = XmlFile::NestingDepth(text, size);
    std::string error;

    // TinyXML keeps what it built before an error: its tree shows how deep it went.
    TiXmlDocument tiny;
    XmlFile::Parse(text, size, tiny, error);
    const size_t tinyDepth = TreeDepth<TiXmlNode, TiXmlElement>(&tiny, FirstTiny, NextTiny);

    // TinyXML-2 drops its tree on an error, but stops with its own error one level past its
    // limit of 100, which lies above the scan's.
    tinyxml2::XMLDocument tiny2;
    const bool read2 = XmlFile::Parse(text, size, tiny2, error);
    const size_t tiny2Depth = read2 ? TreeDepth<tinyxml2::XMLNode, tinyxml2::XMLElement>(&tiny2, FirstTiny2, NextTiny2) : 0;

    if (scanned > XmlFile::kMaxDepth)
    {
        // Refused before either parser saw it.
        if (tinyDepth > 0 || read2)
            Fail("a refused document", tinyDepth > 0 ? tinyDepth : tiny2Depth, scanned);
        return 0;
    }
    if (tinyDepth > scanned)
        Fail("TinyXML", tinyDepth, scanned);
    if (tiny2Depth > scanned)
        Fail("TinyXML-2", tiny2Depth, scanned);
    if (tiny2.ErrorID() == tinyxml2::XML_ELEMENT_DEPTH_EXCEEDED)
        Fail("TinyXML-2", static_cast<size_t>(TINYXML2_MAX_ELEMENT_DEPTH), scanned);
    return 0;
}
