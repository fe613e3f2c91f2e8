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
}

TiXmlNode& operator<<(TiXmlNode& node, const std::string& text)
{
    TiXmlText child(text);
    node.InsertEndChild(child);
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
