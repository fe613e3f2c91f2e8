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
// libraries' own file loaders do. Files above kMaxFileSize are refused.
//
// Writing goes through a temporary file beside the target, renamed over it only when the
// whole document is on disk (Platform::WriteFileAtomically).
namespace XmlFile
{
    constexpr size_t kMaxFileSize = 64u * 1024u * 1024u;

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
