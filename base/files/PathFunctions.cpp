/*
 * Text helpers on "/"-separated paths that never touch the disk: trimming one separator at each
 * end, keeping the first component, and taking the last component without its extension.
 */
#include "base/files/PathFunctions.h"

void RemoveBoundingSeparators(std::string& path)
{
    if (!path.empty() && path.front() == '/')
        path.erase(0, 1);
    if (!path.empty() && path.back() == '/')
        path.pop_back();
}

void BaseFolderName(std::string& path)
{
    RemoveBoundingSeparators(path);
    const std::string::size_type slash = path.find('/');
    if (slash != std::string::npos)
        path.erase(slash);
}

std::string Basename(const std::string& path)
{
    // The last component, trailing separators ignored; the root alone is "/".
    std::string::size_type end = path.size();
    // end > 1 keeps a lone "/" as the root; for "a/b//" end stops at 3, so the rfind finds the "/"
    // at 1 and the last part is "b".
    while (end > 1 && path[end - 1] == '/')
        --end;
    std::string last;
    if (end == 1 && path[0] == '/')
        last = "/";
    else
    {
        const std::string::size_type slash = path.rfind('/', end == 0 ? 0 : end - 1);
        const std::string::size_type start = slash == std::string::npos ? 0 : slash + 1;
        last = path.substr(start, end - start);
    }
    if (last.empty())
        return "error";
    // Only the last dot counts: "kick.01.wav" gives "kick.01", and ".hidden" gives the empty text.
    const std::string::size_type dot = last.rfind('.');
    return dot == std::string::npos ? last : last.substr(0, dot);
}
