/*
 * Holds the process's current store in an atomic pointer and answers two questions that every
 * store shares. Uninstall clears the pointer only while it still holds the given store, so
 * removing an old store leaves a newer one installed.
 */
#include "base/files/AFileStore.h"

#include "base/files/StorePaths.h"
#include "platform/PlatformPaths.h"

#include <algorithm>
#include <atomic>
#include <iterator>

namespace
{
    std::atomic<AFileStore*> sCurrent{nullptr};

    std::string ParentFolder(const std::string& path)
    {
        const std::string::size_type slash = path.rfind('/');
        if (slash == std::string::npos)
            return std::string();
        // "/data/factory" gives "/data", "/factory" gives "/", and a path with no slash gives an
        // empty text.
        return slash == 0 ? std::string("/") : path.substr(0, slash);
    }
}

AFileStore* AFileStore::Current()
{
    return sCurrent.load();
}

void AFileStore::Install(AFileStore* store)
{
    sCurrent.store(store);
}

void AFileStore::Uninstall(AFileStore* store)
{
    sCurrent.compare_exchange_strong(store, nullptr);
}

bool AFileStore::IsFactoryFilesystem(const AFilesystem& filesystem)
{
    return StorePaths::IsSameOrBelow(filesystem.GetMountInfo(), ParentFolder(Platform::FactoryDataFolder()));
}

bool AFileStore::IsStandardDirectory(const std::string& folder)
{
    static const char* const kStandard[] = {"samples", "drumkits", "instruments", "patterns", "songs",
                                            "compEq",  "reverb",   "delay",       "freak"};
    // The folder name must match exactly, case included.
    return std::find(std::begin(kStandard), std::end(kStandard), folder) != std::end(kStandard);
}

std::set<AFilesystem> AFileStore::GetFilesystems() const
{
    return std::set<AFilesystem>();
}
