#pragma once

#include <string>

// A shared library opened by path on first use, whose symbols can be looked up. Only
// regular files ending in Extension() that neither the group nor others may write are
// opened. Once opened a library stays loaded for the life of the process.
class ADynamicLibrary
{
public:
    explicit ADynamicLibrary(const std::string& path);
    ~ADynamicLibrary() = default;

    ADynamicLibrary(const ADynamicLibrary&) = delete;
    ADynamicLibrary& operator=(const ADynamicLibrary&) = delete;

    // The address of the symbol, or null when the library cannot be opened (it is tried
    // again on the next call) or lacks the symbol.
    void* resolve(const std::string& symbol);

    const std::string& Path() const { return fPath; }

    // ".so"
    static const char* Extension();

    // Whether the file may be opened as a plug-in library; when not, `reason` (if given)
    // says why.
    static bool IsLoadable(const std::string& path, std::string* reason = nullptr);

private:
    std::string fPath;
    void* fHandle = nullptr;
};
