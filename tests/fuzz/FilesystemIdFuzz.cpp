// The store identity file reader ("fsid.xml"), and the identity it gives written out and
// read back: what was read once reads the same again, up to runs of white space, which the
// XML library condenses (vertical tabs and form feeds count, also written as character
// references) and does a little differently after a broken entity.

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
