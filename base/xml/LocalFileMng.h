#pragma once

#include <string>

class TiXmlNode;
namespace tinyxml2
{
    class XMLNode;
}

namespace D2Urod
{
    // Typed single values kept as child elements of an XML node: <name>text</name>.
    // Readers give the caller's default when the node is null, the child is missing, the
    // child has no content or, for a number, its text holds none (XmlUtil::ParseInt and
    // ParseFloat: "loud" reads as the default, not as 0); a flag is true for "true" only. An
    // integer beyond the int range reads as the nearest end of the range; a float may be
    // infinite or not a number, so callers check the values they use as frames, sizes or
    // indexes. Readers exist for TinyXML and TinyXML-2 nodes; writers for TinyXML nodes only.
    // The trailing bool parameters are accepted and ignored.
    class LocalFileMng
    {
    public:
        LocalFileMng() = default;
        ~LocalFileMng() = default;

        static std::string readXmlString(const TiXmlNode* node, const std::string& name, const std::string& defaultValue,
                                         bool canBeEmpty = false, bool shouldExists = true);
        static int readXmlInt(const TiXmlNode* node, const std::string& name, int defaultValue,
                              bool canBeEmpty = false, bool shouldExists = true);
        static float readXmlFloat(const TiXmlNode* node, const std::string& name, float defaultValue,
                                  bool canBeEmpty = false, bool shouldExists = true);
        static bool readXmlBool(const TiXmlNode* node, const std::string& name, bool defaultValue,
                                bool shouldExists = true);

        static std::string readXmlString(const tinyxml2::XMLNode* node, const std::string& name, const std::string& defaultValue,
                                         bool canBeEmpty = false, bool shouldExists = true);
        static int readXmlInt(const tinyxml2::XMLNode* node, const std::string& name, int defaultValue,
                              bool canBeEmpty = false, bool shouldExists = true);
        static float readXmlFloat(const tinyxml2::XMLNode* node, const std::string& name, float defaultValue,
                                  bool canBeEmpty = false, bool shouldExists = true);
        static bool readXmlBool(const tinyxml2::XMLNode* node, const std::string& name, bool defaultValue,
                                bool shouldExists = true);

        // Appends <name>text</name> as the node's last child; earlier children of the same
        // name stay (readers see the first). The node must not be null.
        static void writeXmlString(TiXmlNode* node, const std::string& name, const std::string& text);
        static void writeXmlBool(TiXmlNode* node, const std::string& name, bool value);

        // Copies a file's bytes; nothing happens when the paths are equal or a file cannot
        // be opened.
        static void fileCopy(const std::string& source, const std::string& destination);
    };
}
