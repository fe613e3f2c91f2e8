#pragma once

#include <tinyxml.h>

#include <string>
#include <utility>

class AHardwareFile;

// The firmware's XML shapes on top of TinyXML: containers as one element with one child per
// item, texts and key-and-file pairs as node contents, and a file reference as two attributes.
namespace XmlUtil
{
    constexpr const char* kArrayItemTag = "ArrayItem";
    constexpr const char* kMapItemTag = "MapItem";
    constexpr const char* kPathAttribute = "path";
    constexpr const char* kFileSystemAttribute = "filesystem";

    namespace Detail
    {
        constexpr const char* kPairFirstTag = "PairFirstItem";
        constexpr const char* kPairSecondTag = "PairSecondItem";
    }

    // The one reading of a number or flag from a file's text, shared by every reader: an
    // integer is decimal as atoi reads it (leading white space, a sign, digits; what follows
    // the digits is ignored) and held to the int range; a float is decimal as atof reads it,
    // in the C locale (a sign, digits, a fraction, an exponent, or "inf" and "nan": callers
    // hold what they use to their ranges). Text that holds no number ("loud", "", "-") answers
    // false and leaves `value` as it was: a field that does not parse keeps its default, as
    // one out of range is held to its range by its reader. A flag is true for the text "true"
    // and false for any other; only a null text leaves it.
    bool ParseInt(const char* text, int& value);
    bool ParseFloat(const char* text, float& value);
    bool ParseBool(const char* text, bool& value);

    // Sets "path" to the file's path relative to its store and "filesystem" to the store's name.
    void SetFileAttributes(TiXmlElement& element, const AHardwareFile& file);

    // Appends a new element of that name to the parent and answers it, to be filled where it
    // stands: a tree is built once instead of being copied into its parent level by level.
    TiXmlElement& AppendElement(TiXmlNode& parent, const char* name);
    inline TiXmlElement& AppendElement(TiXmlNode& parent, const std::string& name)
    {
        return AppendElement(parent, name.c_str());
    }
}

// Appends a text node holding `text`.
TiXmlNode& operator<<(TiXmlNode& node, const std::string& text);
// Sets `text` to the value of the node's first child; throws AXmlException
// "Missing node reading a string" when there is none.
TiXmlNode& operator>>(TiXmlNode& node, std::string& text);

// Appends "PairFirstItem" holding the key as text, then "PairSecondItem" filled by the
// file's own XML writer.
template <typename File>
TiXmlNode& operator<<(TiXmlNode& node, const std::pair<std::string, File>& pair)
{
    XmlUtil::AppendElement(node, XmlUtil::Detail::kPairFirstTag) << pair.first;
    XmlUtil::AppendElement(node, XmlUtil::Detail::kPairSecondTag) << pair.second;
    return node;
}

// Reads the first "PairFirstItem" as the key and the first "PairSecondItem" with the file's
// own reader; a missing element leaves an empty key or a default file. Both members are
// assigned only once both reads have succeeded.
template <typename File>
TiXmlNode& operator>>(TiXmlNode& node, std::pair<std::string, File>& pair)
{
    std::string key;
    File file;
    if (TiXmlNode* first = node.FirstChild(XmlUtil::Detail::kPairFirstTag))
        *first >> key;
    if (TiXmlNode* second = node.FirstChild(XmlUtil::Detail::kPairSecondTag))
        *second >> file;
    pair.first = key;
    pair.second = file;
    return node;
}

namespace XmlUtil
{
    // Appends an element named `tag` holding one "MapItem" per entry, in key order.
    // False, with nothing written, when the parent is null.
    template <typename Map, typename Pair>
    bool WriteXmlMap(TiXmlElement* parent, const std::string& tag, const Map& map, const Pair&)
    {
        if (parent == nullptr)
            return false;
        TiXmlElement& container = AppendElement(*parent, tag);
        for (const auto& entry : map)
            AppendElement(container, kMapItemTag) << Pair(entry.first, entry.second);
        return true;
    }

    // Refills `map` from the parent's first child named `tag`; the first of two equal keys
    // wins. False when there is no such element (the map is untouched) or an item fails to
    // read (the entries read before it stay).
    template <typename Map, typename Pair>
    bool ReadXmlMap(const TiXmlNode* parent, const std::string& tag, Map& map, const Pair&)
    {
        if (parent == nullptr)
            return false;
        const TiXmlNode* container = parent->FirstChild(tag);
        if (container == nullptr)
            return false;
        map.clear();
        try
        {
            for (const TiXmlNode* child = container->FirstChild(kMapItemTag); child != nullptr;
                 child = child->NextSibling(kMapItemTag))
            {
                Pair item;
                *const_cast<TiXmlNode*>(child) >> item;
                map.insert(item);
            }
        }
        catch (...)
        {
            return false;
        }
        return true;
    }

    // Appends an element named `tag` holding one "ArrayItem" per item, in order, each filled
    // by the item's own writer. False, with nothing written, when the parent is null.
    template <typename Container, typename Item>
    bool WriteXmlArray(TiXmlElement* parent, const std::string& tag, const Container& items, const Item&)
    {
        if (parent == nullptr)
            return false;
        TiXmlElement& container = AppendElement(*parent, tag);
        for (const auto& entry : items)
            AppendElement(container, kArrayItemTag) << static_cast<const Item&>(entry);
        return true;
    }

    // Refills `items` from the parent's first child named `tag`, appending one default-made
    // item per "ArrayItem" read with the item's own reader. False when there is no such
    // element (untouched) or an item fails to read (the items read before it stay).
    template <typename Container, typename Item>
    bool ReadXmlArray(const TiXmlNode* parent, const std::string& tag, Container& items, const Item&)
    {
        if (parent == nullptr)
            return false;
        const TiXmlNode* container = parent->FirstChild(tag);
        if (container == nullptr)
            return false;
        items.clear();
        try
        {
            for (const TiXmlNode* child = container->FirstChild(kArrayItemTag); child != nullptr;
                 child = child->NextSibling(kArrayItemTag))
            {
                Item item;
                *const_cast<TiXmlNode*>(child) >> item;
                items.push_back(item);
            }
        }
        catch (...)
        {
            return false;
        }
        return true;
    }
}
