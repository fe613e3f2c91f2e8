#include "base/xml/XmlFile.h"

#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"

#include <tinyxml.h>
#include <tinyxml2.h>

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
        if (document.Parse(text.c_str(), std::strlen(text.c_str())) != tinyxml2::XML_SUCCESS)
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
