#include "base/xml/XmlUtil.h"

#include "base/errors/AXmlException.h"
#include "base/files/AHardwareFile.h"

namespace XmlUtil
{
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
    text = child->ValueStr();
    return node;
}
