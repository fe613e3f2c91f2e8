/*
 * Opens a shared library by path the first time a symbol is asked for, once IsLoadable has checked
 * the file's name, type and write permissions. After that it looks symbols up through the cached
 * handle.
 */
#include "engine/effects/ADynamicLibrary.h"

#include <dlfcn.h>
#include <sys/stat.h>

ADynamicLibrary::ADynamicLibrary(const std::string& path)
    : fPath(path)
{
}

const char* ADynamicLibrary::Extension()
{
    return ".so";
}

bool ADynamicLibrary::IsLoadable(const std::string& path, std::string* reason)
{
    auto refuse = [reason](const char* text) {
        if (reason != nullptr)
            *reason = text;
        return false;
    };
    const std::string extension = Extension();
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The name must be longer than the extension, so a file called just ".so" is refused, while
    // "fx.so" passes.
    if (name.size() <= extension.size() || name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
        return refuse("its name does not end in .so");
    struct stat info;
    // stat follows symbolic links, so a link is judged by the file it points to.
    if (stat(path.c_str(), &info) != 0)
        return refuse("it cannot be read");
    if (!S_ISREG(info.st_mode))
        return refuse("it is not a regular file");
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return refuse("it is writable by group or others");
    return true;
}

void* ADynamicLibrary::resolve(const std::string& symbol)
{
    // A failed check or dlopen leaves the handle null, so the next call tries again.
    if (fHandle == nullptr)
    {
        if (!IsLoadable(fPath))
            return nullptr;
        // Local symbols: two libraries exporting the same name (two copies of one plug-in
        // set in different folders) each keep their own.
        fHandle = dlopen(fPath.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (fHandle == nullptr)
            return nullptr;
    }
    return dlsym(fHandle, symbol.c_str());
}
