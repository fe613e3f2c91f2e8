#include "base/xml/XmlFile.h"

#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"

#include <tinyxml.h>
#include <tinyxml2.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace XmlFile
{
    namespace
    {
        // More than the longest UTF-8 sequence the parsers may step over.
        constexpr size_t kPadding = 8;

        // A NUL-padded copy of `size` bytes with "\r\n" and "\r" turned into "\n".
        std::string PaddedCopy(const char* data, size_t size)
        {
            std::string text;
            text.reserve(size + kPadding);
            for (size_t i = 0; i < size; ++i)
            {
                const char c = data[i];
                if (c == '\r')
                {
                    text.push_back('\n');
                    if (i + 1 < size && data[i + 1] == '\n')
                        ++i;
                }
                else
                {
                    text.push_back(c);
                }
            }
            text.append(kPadding, '\0');
            return text;
        }

        bool StartsWith(const char* p, const char* end, const char* prefix)
        {
            const size_t length = std::strlen(prefix);
            return static_cast<size_t>(end - p) >= length && std::memcmp(p, prefix, length) == 0;
        }

        // Just past the first `terminator` at or after p; end when there is none.
        const char* Past(const char* p, const char* end, const char* terminator)
        {
            const size_t length = std::strlen(terminator);
            for (; static_cast<size_t>(end - p) >= length; ++p)
                if (std::memcmp(p, terminator, length) == 0)
                    return p + length;
            return end;
        }

        // The first character of an element name for either parser.
        bool IsNameStart(char c)
        {
            const unsigned char byte = static_cast<unsigned char>(c);
            return byte >= 0x80 || std::isalpha(byte) || c == '_' || c == ':';
        }

        // The NUL-padded text, without the padding.
        size_t TextLength(const std::string& text)
        {
            return std::strlen(text.c_str());
        }

        bool CheckDepth(const std::string& text, std::string& error)
        {
            if (NestingDepth(text.data(), TextLength(text)) <= kMaxDepth)
                return true;
            error = "elements nested deeper than " + std::to_string(kMaxDepth) + " levels";
            return false;
        }
    }

    size_t NestingDepth(const char* data, size_t size, size_t limit)
    {
        const char* p = data;
        const char* const end = data + size;
        size_t depth = 0;
        size_t deepest = 0;
        while (p < end)
        {
            p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
            if (p == nullptr)
                break;
            ++p;
            if (StartsWith(p, end, "!--"))
                p = Past(p + 3, end, "-->");
            else if (StartsWith(p, end, "![CDATA["))
                p = Past(p + 8, end, "]]>");
            else if (p < end && (*p == '/' || *p == '?' || *p == '!' || !IsNameStart(*p)))
            {
                // An end tag, a declaration or anything the parsers read up to its '>'.
                if (*p == '/' && depth > 0)
                    --depth;
                p = Past(p, end, ">");
            }
            else if (p < end)
            {
                // A start tag: quoted attribute values may hold '>'; "/>" closes it at once.
                char previous = '\0';
                while (p < end && *p != '>')
                {
                    if (*p == '"' || *p == '\'')
                    {
                        const char* close =
                            static_cast<const char*>(std::memchr(p + 1, *p, static_cast<size_t>(end - p - 1)));
                        if (close == nullptr)
                        {
                            p = end;
                            break;
                        }
                        p = close;
                    }
                    previous = *p;
                    ++p;
                }
                if (p < end && previous == '/')
                    continue;
                if (++depth > deepest)
                    deepest = depth;
                if (deepest > limit)
                    return deepest;
            }
        }
        return deepest;
    }

    bool ReadBytes(const std::string& path, std::string& data, std::string& error)
    {
        // Regular files only, opened without waiting: a FIFO in its place must not hang us.
        return Platform::ReadRegularFile(path, std::string(), kMaxFileSize, data, error);
    }

    bool Parse(const char* data, size_t size, TiXmlDocument& document, std::string& error)
    {
        document.Clear();
        document.ClearError();
        const std::string text = PaddedCopy(data, size);
        if (!CheckDepth(text, error))
            return false;
        document.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
        if (document.Error())
        {
            error = document.ErrorDesc();
            if (document.ErrorRow() > 0)
                error += " at line " + std::to_string(document.ErrorRow());
            return false;
        }
        if (document.RootElement() == nullptr)
        {
            error = "no root element";
            return false;
        }
        return true;
    }

    bool Parse(const char* data, size_t size, tinyxml2::XMLDocument& document, std::string& error)
    {
        document.Clear();
        const std::string text = PaddedCopy(data, size);
        if (!CheckDepth(text, error))
            return false;
        if (document.Parse(text.c_str(), TextLength(text)) != tinyxml2::XML_SUCCESS)
        {
            const char* description = document.ErrorStr();
            error = description != nullptr ? description : "not well-formed XML";
            return false;
        }
        if (document.RootElement() == nullptr)
        {
            error = "no root element";
            return false;
        }
        return true;
    }

    namespace
    {
        template <typename Document>
        bool LoadInto(const std::string& path, Document& document, std::string& error)
        {
            std::string data;
            if (!ReadBytes(path, data, error))
                return false;
            std::string why;
            if (!Parse(data.data(), data.size(), document, why))
            {
                error = path + " is not a readable XML file (" + why + ")";
                return false;
            }
            return true;
        }
    }

    bool Load(const std::string& path, TiXmlDocument& document, std::string& error)
    {
        return LoadInto(path, document, error);
    }

    bool Load(const std::string& path, tinyxml2::XMLDocument& document, std::string& error)
    {
        return LoadInto(path, document, error);
    }

    bool Save(const std::string& path, const TiXmlDocument& document, std::string& error)
    {
        TiXmlPrinter printer;
        printer.SetIndent("  ");
        document.Accept(&printer);
        return Platform::WriteFileAtomically(path, printer.CStr(), printer.Size(), error);
    }

    bool Save(const std::string& path, const tinyxml2::XMLDocument& document, std::string& error)
    {
        tinyxml2::XMLPrinter printer;
        document.Print(&printer);
        // CStrSize counts the terminating NUL.
        const size_t size = printer.CStrSize() > 0 ? static_cast<size_t>(printer.CStrSize()) - 1 : 0;
        return Platform::WriteFileAtomically(path, printer.CStr(), size, error);
    }
}
