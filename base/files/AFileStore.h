#pragma once

#include "base/files/AFilesystem.h"
#include "base/files/ASampleFile.h"

#include <set>
#include <string>

// What hardware files and the file readers ask of the program's store registry. The
// firmware's file manager implements it and installs itself while it lives; with none
// installed, a file resolves against its own filesystem's mount.
class AFileStore
{
public:
    virtual ~AFileStore() = default;

    // The store installed now; null when there is none.
    static AFileStore* Current();
    static void Install(AFileStore* store);
    // Clears the current store when it is this one.
    static void Uninstall(AFileStore* store);

    virtual AFilesystem FilesystemWithId(const std::string& id) const = 0;
    virtual AFilesystem FilesystemNamed(const std::string& name) const = 0;
    virtual bool FilesystemIsMounted(const AFilesystem& filesystem) const = 0;
    virtual std::string GetAbsoluteFilesystemPath(const AFilesystem& filesystem) const = 0;
    virtual AFilesystem GetUserFilesystem() const = 0;
    virtual AFilesystem GetApplicationDataFilesystem() const = 0;
    virtual ASampleFile GetEmptySample() const = 0;
    virtual ASampleFile GetMetronomeSampleFile() const = 0;
    // Every store registered; none by default.
    virtual std::set<AFilesystem> GetFilesystems() const;

    // The factory data and the packs beside it: nothing is ever written there.
    static bool IsFactoryFilesystem(const AFilesystem& filesystem);
    // The folder names every store has ("samples", "drumkits", ...).
    static bool IsStandardDirectory(const std::string& folder);
};
