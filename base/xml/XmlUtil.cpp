/*
 * Turns attribute and element text into numbers and flags, and builds or reads the small TinyXML
 * pieces the header's templates rest on. Each parser answers false and leaves its output untouched
 * on a null text; ParseInt and ParseFloat also do so when no number is found. New nodes are handed
 * to the parent with LinkEndChild, which makes TinyXML own and later delete them.
 */
#include "base/xml/XmlUtil.h"

#include "base/errors/AXmlException.h"
#include "base/files/AHardwareFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace XmlUtil
{
bool ParseInt(const char* text, int& value)
{
    if (text == nullptr)
        return false;
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end == text)
        return false;
    // strtol reads into a long, so values beyond the int range are clamped here: "3000000000"
    // becomes 2147483647 where long is 64 bits.
    if (number > std::numeric_limits<int>::max())
        value = std::numeric_limits<int>::max();
    else if (number < std::numeric_limits<int>::min())
        value = std::numeric_limits<int>::min();
    else
        value = static_cast<int>(number);
    return true;
}

bool ParseFloat(const char* text, float& value)
{
    if (text == nullptr)
        return false;
    const char* begin = text;
    const char* end = text + std::strlen(text);
    // from_chars accepts no leading white space, so the white space atof would skip is skipped by
    // hand.
    while (begin != end && (*begin == ' ' || (*begin >= '\t' && *begin <= '\r')))
        ++begin;
    // from_chars takes a '-' but no '+'.
    if (begin != end && *begin == '+' && begin + 1 != end && begin[1] != '-')
        ++begin;
    double number = 0.0;
    const std::from_chars_result result = std::from_chars(begin, end, number, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
    {
        // Beyond even a double: infinite, or zero for a negative exponent, as atof reads it.
        const char* exponent = std::find_if(begin, result.ptr, [](char c) { return c == 'e' || c == 'E'; });
        // result.ptr ends the matched number, so only that number's own exponent is looked at:
        // "1e-400" gives 0, and "-1e400" gives minus infinity.
        const bool tiny = exponent != result.ptr && exponent + 1 != result.ptr && exponent[1] == '-';
        number = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        if (*begin == '-')
            number = -number;
    }
    else if (result.ec != std::errc())
    {
        return false;
    }
    // A double beyond the float range, such as 1e39, becomes infinity of its own sign, because
    // converting an unrepresentable double to float is undefined.
    if (std::isfinite(number) && std::fabs(number) > std::numeric_limits<float>::max())
        number = std::copysign(std::numeric_limits<double>::infinity(), number);
    value = static_cast<float>(number);
    return true;
}

bool ParseBool(const char* text, bool& value)
{
    if (text == nullptr)
        return false;
    value = std::strcmp(text, "true") == 0;
    return true;
}

void SetFileAttributes(TiXmlElement& element, const AHardwareFile& file)
{
    element.SetAttribute(kPathAttribute, file.GetRelativePath().c_str());
    element.SetAttribute(kFileSystemAttribute, file.GetFilesystem().GetName().c_str());
}

TiXmlElement& AppendElement(TiXmlNode& parent, const char* name)
{
    auto* element = new TiXmlElement(name);
    parent.LinkEndChild(element);
    return *element;
}
}

TiXmlNode& operator<<(TiXmlNode& node, const std::string& text)
{
    node.LinkEndChild(new TiXmlText(text));
    return node;
}

TiXmlNode& operator>>(TiXmlNode& node, std::string& text)
{
    const TiXmlNode* child = node.FirstChild();
    if (child == nullptr)
        throw AXmlException("Missing node reading a string");
    // For an element holding text, the first child is its text node, so this reads back what
    // operator<< wrote.
    text = child->ValueStr();
    return node;
}
