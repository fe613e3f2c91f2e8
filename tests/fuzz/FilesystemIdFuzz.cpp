// The store identity file reader ("fsid.xml"), and the identity it gives written out and
// read back: what was read once reads the same again, up to runs of white space, which the
// XML library condenses (vertical tabs and form feeds count, also written as character
// references) and does a little differently after a broken entity. The scan of damaged
// identity text gives only bounded runs of plain characters.

#include "FuzzSupport.h"

#include "base/files/AFilesystem.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <tinyxml.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
    std::string Condensed(const std::string& text)
    {
        std::string condensed;
        bool space = false;
        for (const char c : text)
        {
            if (std::isspace(static_cast<unsigned char>(c)))
            {
                space = !condensed.empty();
                continue;
            }
            if (space)
                condensed += ' ';
            space = false;
            condensed += c;
        }
        return condensed;
    }

    // What the scan may give: 1 to kMaxScannedLength printable ASCII characters but markup and
    // quotes, not beginning or ending with a space (the identifier has none); or nothing.
    bool Plain(const std::string& value, bool spaces)
    {
        if (value.empty())
            return true;
        if (value.size() > AHardwareFileManager::kMaxScannedLength || value.front() == ' ' || value.back() == ' ')
            return false;
        for (const char c : value)
        {
            if (c < ' ' || c > '~' || (c == ' ' && !spaces) || c == '<' || c == '>' || c == '&' || c == '"' || c == '\'')
                return false;
        }
        return true;
    }

    bool Same(const std::string& a, const std::string& b)
    {
        return Condensed(a) == Condensed(b);
    }

    std::string Written(const AFilesystem& filesystem)
    {
        TiXmlDocument document;
        TiXmlElement identity("FilesystemIdentity");
        identity << filesystem;
        document.InsertEndChild(identity);
        TiXmlPrinter printer;
        document.Accept(&printer);
        return printer.Str();
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const AFilesystem scanned = AHardwareFileManager::ScanFilesystemId(reinterpret_cast<const char*>(data), size);
    const bool legible = scanned.GetId() != AFilesystem::kInvalidFilesystemId;
    if (!scanned.GetMountInfo().empty() || (legible && (scanned.GetId().empty() || !Plain(scanned.GetId(), false)))
        || !Plain(scanned.GetName(), true) || (!legible && !scanned.GetName().empty()))
        __builtin_trap();

    const AFilesystem filesystem = AHardwareFileManager::ParseFilesystemId(reinterpret_cast<const char*>(data), size);
    // A parsed identity has no place yet: only its mount gives it one.
    if (!filesystem.GetMountInfo().empty())
        __builtin_trap();
    if (filesystem.GetId() == AFilesystem::kInvalidFilesystemId)
        return 0;
    const std::string text = Written(filesystem);
    const AFilesystem again = AHardwareFileManager::ParseFilesystemId(text.data(), text.size());
    if (!Same(again.GetId(), filesystem.GetId()) || !Same(again.GetName(), filesystem.GetName())
        || !Same(again.GetShortName(), filesystem.GetShortName())
        || !Same(again.GetLocationImagePath(), filesystem.GetLocationImagePath()))
        __builtin_trap();
    return 0;
}
