#pragma once

#include <cstddef>
#include <string>

class TiXmlDocument;
namespace tinyxml2
{
    class XMLDocument;
}

// The one way the program reads and writes its XML files, for both XML libraries.
//
// Reading takes the whole file into memory, padded with NUL bytes, and parses from there:
// TinyXML reads past the end of its own buffer when a file ends inside a UTF-8 sequence,
// which the padding keeps inside memory we own. Line ends are normalised to "\n" as the
// libraries' own file loaders do. Files above kMaxFileSize are refused, and so are documents
// whose elements nest deeper than kMaxDepth: both parsers recurse once per level, and no file
// the program writes comes near that depth. The depth is found by a scan of the text before
// either parser sees it; markup that the two parsers could read otherwise than the scan (such
// as a declaration inside an element) is refused with it.
//
// Writing goes through a temporary file beside the target, renamed over it only when the
// whole document is on disk (Platform::WriteFileAtomically).
namespace XmlFile
{
    constexpr size_t kMaxFileSize = 64u * 1024u * 1024u;
    constexpr size_t kMaxDepth = 64;

    // What NestingDepth answers for text holding markup that either parser could read
    // otherwise than the scan, and so nest deeper than it counts: a declaration or processing
    // instruction inside an element or of another shape than "<?name a='v' b=\"v\"?>", '<'
    // before anything but a name, '/', '!' or '?', a tag that is not a name with quoted
    // attribute values, a byte that may begin a UTF-8 sequence with '<' or a quote in that
    // sequence (after a byte order mark or a declaration), or a "&#" reference that is not
    // digits up to its ';', in text or attribute values. The program writes none of these.
    constexpr size_t kUnsafeMarkup = static_cast<size_t>(-1);

    // How deep the elements of the text (up to its first NUL) nest, as both parsers would see
    // them (counted up to `limit` + 1, where the scan stops), or kUnsafeMarkup. Comments,
    // CDATA, other "<!" markup and quoted attribute values hide what they hold; an end tag
    // closes one level.
    size_t NestingDepth(const char* data, size_t size, size_t limit = kMaxDepth);

    // Reads `path` into `data` (without padding); false with `error` set when it cannot, or when
    // it is no regular file (a FIFO or device is refused, never waited on).
    bool ReadBytes(const std::string& path, std::string& data, std::string& error);

    // Parse from memory; `size` bytes at `data` need not be NUL-terminated.
    bool Parse(const char* data, size_t size, TiXmlDocument& document, std::string& error);
    bool Parse(const char* data, size_t size, tinyxml2::XMLDocument& document, std::string& error);

    // Read and parse a file. `error` names the file and, for a parse error, the line.
    bool Load(const std::string& path, TiXmlDocument& document, std::string& error);
    bool Load(const std::string& path, tinyxml2::XMLDocument& document, std::string& error);

    // Write a document atomically.
    bool Save(const std::string& path, const TiXmlDocument& document, std::string& error);
    bool Save(const std::string& path, const tinyxml2::XMLDocument& document, std::string& error);
}
