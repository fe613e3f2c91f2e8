#include "base/xml/XmlFile.h"

#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"

#include <tinyxml.h>
#include <tinyxml2.h>

#include <algorithm>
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

        // A NUL-padded copy of `size` bytes, up to the first NUL, with "\r\n" and "\r" turned
        // into "\n". Nothing follows the first NUL but the padding: TinyXML steps over a NUL
        // inside a UTF-8 sequence.
        std::string PaddedCopy(const char* data, size_t size)
        {
            if (const void* nul = std::memchr(data, '\0', size))
                size = static_cast<size_t>(static_cast<const char*>(nul) - data);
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

        // The NUL-padded text, without the padding.
        size_t TextLength(const std::string& text)
        {
            return std::strlen(text.c_str());
        }

        // White space for both parsers (isspace in the C locale).
        bool IsSpace(char c)
        {
            return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
        }

        bool IsAsciiLetter(char c)
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        }

        bool IsDigit(char c)
        {
            return c >= '0' && c <= '9';
        }

        bool IsHexDigit(char c)
        {
            return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        }

        // The first character of an element or attribute name that both parsers take as one.
        // (TinyXML-2 also takes ':', TinyXML also 0x7F; neither is allowed here.)
        bool IsNameStart(char c)
        {
            return static_cast<unsigned char>(c) >= 0x80 || IsAsciiLetter(c) || c == '_';
        }

        bool IsNameCharacter(char c)
        {
            return IsNameStart(c) || IsDigit(c) || c == '.' || c == '-' || c == ':';
        }

        // A character of a pseudo-attribute value in a declaration or processing instruction.
        bool IsPlainValueCharacter(char c)
        {
            return c > ' ' && c < 0x7F && c != '"' && c != '\'' && c != '<' && c != '>' && c != '&';
        }

        // Walks the text as both parsers do and counts the elements they open. Where one of them
        // would read a stretch of text otherwise than the walk (and so could open an element the
        // walk does not see, or not close one the walk closes), the text is refused instead:
        //  - a declaration or processing instruction inside an element (TinyXML reads "<?xml"
        //    as a declaration there, whose quoted values may hold '>'; TinyXML-2 reads any "<?"
        //    up to "?>"), and one at the top level that is not a name with quoted values of
        //    plain characters: then both parsers end it at its first '>';
        //  - '<' before anything but a name, "/", "!" or "?" ("< a>" opens an element for
        //    TinyXML-2 only, "<:a" too, "<\x7F" for TinyXML only);
        //  - a start tag other than a name, quoted attribute values and an optional "/", or an
        //    end tag other than a name and white space;
        //  - in text and attribute values, once TinyXML may read UTF-8 (after a byte order mark
        //    or a declaration), a byte that may begin a UTF-8 sequence with '<' or a quote among
        //    the bytes the longest such sequence would take (TinyXML steps over the whole
        //    sequence); and a character reference "&#" not made of digits up to its ';'
        //    (TinyXML looks for the ';' across any markup).
        // Comments, CDATA sections and other "<!" markup hide the same text from both parsers.
        class ADepthScan
        {
        public:
            ADepthScan(const char* data, size_t size)
                : fBegin(data), fEnd(data + Length(data, size)), fP(data),
                  fUtf8(fEnd - fBegin >= 3 && std::memcmp(fBegin, "\xEF\xBB\xBF", 3) == 0)
            {
            }

            size_t Run(size_t limit)
            {
                while (fP < fEnd)
                {
                    if (*fP != '<')
                    {
                        if (!TextCharacter())
                            return Refuse();
                        ++fP;
                        continue;
                    }
                    const char* start = fP;
                    ++fP;
                    bool ok = true;
                    if (StartsWith("!--"))
                        Skip(3, "-->");
                    else if (StartsWith("![CDATA["))
                        Skip(8, "]]>");
                    else if (StartsWith("!"))
                        Skip(1, ">");
                    else if (StartsWith("?"))
                        ok = fDepth == 0 && Declaration();
                    else if (StartsWith("/"))
                        ok = EndTag();
                    else if (fP < fEnd && IsNameStart(*fP))
                        ok = StartTag();
                    else
                        ok = fP == fEnd;  // a last '<' starts nothing
                    if (!ok)
                    {
                        fP = start;
                        return Refuse();
                    }
                    if (fDeepest > limit)
                        return fDeepest;
                }
                return fDeepest;
            }

            // Where the refused markup starts, as a line number from 1.
            size_t Line() const
            {
                return 1 + static_cast<size_t>(std::count(fBegin, fP, '\n'));
            }

        private:
            static size_t Length(const char* data, size_t size)
            {
                // The parsers read up to the first NUL.
                const void* nul = std::memchr(data, '\0', size);
                return nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - data) : size;
            }

            size_t Refuse() const
            {
                return kUnsafeMarkup;
            }

            bool StartsWith(const char* prefix) const
            {
                const size_t length = std::strlen(prefix);
                return static_cast<size_t>(fEnd - fP) >= length && std::memcmp(fP, prefix, length) == 0;
            }

            // Past `skip` characters and then past the first `terminator`; the end when there is
            // none (both parsers then stop with an error).
            void Skip(size_t skip, const char* terminator)
            {
                const size_t length = std::strlen(terminator);
                for (fP += skip; static_cast<size_t>(fEnd - fP) >= length; ++fP)
                {
                    if (std::memcmp(fP, terminator, length) == 0)
                    {
                        fP += length;
                        return;
                    }
                }
                fP = fEnd;
            }

            void SkipSpace()
            {
                while (fP < fEnd && IsSpace(*fP))
                    ++fP;
            }

            void SkipName()
            {
                while (fP < fEnd && IsNameCharacter(*fP))
                    ++fP;
            }

            // A name in a declaration or processing instruction.
            void SkipPseudoName()
            {
                while (fP < fEnd && (IsAsciiLetter(*fP) || IsDigit(*fP) || std::strchr("_.:-", *fP) != nullptr))
                    ++fP;
            }

            enum class Value
            {
                kRead,
                kEnded,   // the text ends inside it
                kRefused
            };

            // fP just past an attribute's name: '=' with optional white space around it, then a
            // quoted value, each of whose characters `accept` must take (fP at it).
            template <typename Accept>
            Value QuotedValue(Accept accept)
            {
                SkipSpace();
                if (fP == fEnd)
                    return Value::kEnded;
                if (*fP != '=')
                    return Value::kRefused;
                ++fP;
                SkipSpace();
                if (fP == fEnd)
                    return Value::kEnded;
                if (*fP != '"' && *fP != '\'')
                    return Value::kRefused;
                const char quote = *fP++;
                for (; fP < fEnd && *fP != quote; ++fP)
                {
                    if (!accept())
                        return Value::kRefused;
                }
                if (fP == fEnd)
                    return Value::kEnded;
                ++fP;
                return Value::kRead;
            }

            // The character at fP, in text or an attribute value, is read as one character by
            // both parsers, and so is what follows it.
            bool TextCharacter() const
            {
                const unsigned char c = static_cast<unsigned char>(*fP);
                if (c == '&' && fP + 1 < fEnd && fP[1] == '#')
                {
                    const char* q = fP + 2;
                    const bool hex = q < fEnd && *q == 'x';
                    if (hex)
                        ++q;
                    const char* digits = q;
                    while (q < fEnd && (hex ? IsHexDigit(*q) : IsDigit(*q)))
                        ++q;
                    return q > digits && q < fEnd && *q == ';';
                }
                if (c >= 0xC0 && fUtf8)
                {
                    // Past the end lies the padding, which stops TinyXML.
                    const size_t following = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
                    for (size_t i = 1; i <= following && fP + i < fEnd; ++i)
                    {
                        if (fP[i] == '<' || fP[i] == '"' || fP[i] == '\'')
                            return false;
                    }
                }
                return true;
            }

            // One more level open. A tag the text ends in counts too: the parsers make its
            // element before they find the end.
            bool Opened()
            {
                if (++fDepth > fDeepest)
                    fDeepest = fDepth;
                return true;
            }

            // fP at the first character of a start tag's name.
            bool StartTag()
            {
                SkipName();
                for (;;)
                {
                    SkipSpace();
                    if (fP == fEnd)
                        return Opened();
                    if (*fP == '>')
                    {
                        ++fP;
                        return Opened();
                    }
                    if (*fP == '/')
                    {
                        if (fP + 1 < fEnd && fP[1] != '>')
                            return false;
                        fP = std::min(fP + 2, fEnd);
                        // An empty element is one level deeper for as long as it is read.
                        fDeepest = std::max(fDeepest, fDepth + 1);
                        return true;
                    }
                    if (!IsNameStart(*fP))
                        return false;
                    SkipName();
                    const Value value = QuotedValue([this] { return TextCharacter(); });
                    if (value == Value::kEnded)
                        return Opened();
                    if (value == Value::kRefused)
                        return false;
                }
            }

            // fP at the '/' of an end tag.
            bool EndTag()
            {
                ++fP;
                if (fP == fEnd)
                    return true;
                if (!IsNameStart(*fP))
                    return false;
                SkipName();
                SkipSpace();
                if (fP == fEnd)
                    return true;
                if (*fP != '>')
                    return false;
                ++fP;
                if (fDepth > 0)
                    --fDepth;
                return true;
            }

            // fP at the '?' of a declaration or processing instruction outside every element:
            // a name, then pseudo-attributes with quoted values of plain characters, then "?>".
            bool Declaration()
            {
                ++fP;
                if (fP == fEnd)
                    return true;
                if (!IsAsciiLetter(*fP) && *fP != '_')
                    return false;
                const char* name = fP;
                SkipPseudoName();
                // TinyXML reads "<?xml..." in any case as a declaration, which may switch it to
                // UTF-8 for the rest of the text (taken here whatever the declaration names).
                if (fP - name >= 3 && std::tolower(static_cast<unsigned char>(name[0])) == 'x' &&
                    std::tolower(static_cast<unsigned char>(name[1])) == 'm' &&
                    std::tolower(static_cast<unsigned char>(name[2])) == 'l')
                    fUtf8 = true;
                for (;;)
                {
                    const char* beforeSpace = fP;
                    SkipSpace();
                    if (fP == fEnd)
                        return true;
                    if (StartsWith("?>"))
                    {
                        fP += 2;
                        return true;
                    }
                    if (fP == beforeSpace || (!IsAsciiLetter(*fP) && *fP != '_'))
                        return false;
                    SkipPseudoName();
                    const Value value = QuotedValue([this] { return IsPlainValueCharacter(*fP); });
                    if (value == Value::kEnded)
                        return true;
                    if (value == Value::kRefused)
                        return false;
                }
            }

            const char* const fBegin;
            const char* const fEnd;
            const char* fP;
            // TinyXML steps over UTF-8 sequences: after a byte order mark at the start, and after
            // a declaration.
            bool fUtf8;
            size_t fDepth = 0;
            size_t fDeepest = 0;
        };

        bool CheckDepth(const std::string& text, std::string& error)
        {
            ADepthScan scan(text.data(), TextLength(text));
            const size_t depth = scan.Run(kMaxDepth);
            if (depth == kUnsafeMarkup)
            {
                error = "markup the program does not read at line " + std::to_string(scan.Line());
                return false;
            }
            if (depth <= kMaxDepth)
                return true;
            error = "elements nested deeper than " + std::to_string(kMaxDepth) + " levels";
            return false;
        }
    }

    size_t NestingDepth(const char* data, size_t size, size_t limit)
    {
        return ADepthScan(data, size).Run(limit);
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
