/*
 * Implements the store path rules, on text and on the disk. A path is split into components, "."
 * and ".." are resolved and the parts are rejoined, so a relative path that climbs out can be
 * refused. Paths are compared by whole components. A depth-first walk lists regular files and
 * follows only the links that resolve inside the store's real root. Walk carries the visited
 * folders, the collected names and that root through the recursive Enter calls that ListFilesBelow
 * starts.
 */
#include "base/files/StorePaths.h"

#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace StorePaths
{
namespace
{
    std::vector<std::string> Components(const std::string& path)
    {
        std::vector<std::string> parts;
        std::string::size_type start = 0;
        // start <= size lets the last part be read; end > start drops the empty parts of doubled,
        // leading or trailing separators: "/a//b/" gives "a", "b".
        while (start <= path.size())
        {
            std::string::size_type end = path.find('/', start);
            if (end == std::string::npos)
                end = path.size();
            if (end > start)
                parts.push_back(path.substr(start, end - start));
            start = end + 1;
        }
        return parts;
    }

    // Resolves "." and ".." parts; false when a ".." would climb above the first part.
    bool Resolve(const std::vector<std::string>& parts, std::vector<std::string>& resolved)
    {
        resolved.clear();
        for (const std::string& part : parts)
        {
            if (part == ".")
                continue;
            if (part == "..")
            {
                // A ".." with nothing left to pop climbs above the store: "a/../../b" fails at its
                // second "..".
                if (resolved.empty())
                    return false;
                resolved.pop_back();
                continue;
            }
            resolved.push_back(part);
        }
        return true;
    }

    std::string Join(const std::vector<std::string>& parts)
    {
        std::string joined;
        for (const std::string& part : parts)
        {
            if (!joined.empty())
                joined += '/';
            joined += part;
        }
        return joined;
    }

    std::string TrimTrailingSeparators(std::string path)
    {
        // size > 1 keeps the root "/" whole.
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        return path;
    }

    std::string LowerExtension(std::string text)
    {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Leading dots go, so ".TNDK" and "tndk" compare equal.
        while (!text.empty() && text.front() == '.')
            text.erase(0, 1);
        return text;
    }

    struct Walk
    {
        // Device and inode of each folder entered, so a folder reached again through a link is
        // skipped and a link loop ends.
        std::set<std::pair<dev_t, ino_t>> visited;
        std::vector<std::string> names;
        bool skipHiddenTop = false;
        // The store root with its links resolved; every link target is checked against it.
        std::string realRoot;

        // A symbolic link is followed only when its target stays inside the store.
        bool LinkStaysInside(const std::string& path) const
        {
            char* resolved = ::realpath(path.c_str(), nullptr);
            // A target that cannot be resolved, such as a dangling link, counts as leading out.
            if (resolved == nullptr)
                return false;
            const bool inside = IsSameOrBelow(resolved, realRoot);
            std::free(resolved);
            return inside;
        }

        void Enter(const std::string& folder, const std::string& prefix, int depth)
        {
            struct stat status {};
            // stat follows links, so a starting folder given as a link to a folder is still
            // walked.
            if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
                return;
            if (!visited.insert(std::make_pair(status.st_dev, status.st_ino)).second)
                return;
            DIR* directory = ::opendir(folder.c_str());
            if (directory == nullptr)
                return;
            while (const dirent* entry = ::readdir(directory))
            {
                const std::string name(entry->d_name);
                if (name == "." || name == "..")
                    continue;
                // Hidden names are skipped only directly in the starting folder, at depth 0.
                if (depth == 0 && skipHiddenTop && name[0] == '.')
                    continue;
                const std::string path = folder + "/" + name;
                struct stat target {};
                // lstat sees the entry itself, so a link is recognised before it is followed.
                if (::lstat(path.c_str(), &target) != 0)
                    continue;  // an entry gone meanwhile
                // For a link inside the store, stat puts its target's status in place of the
                // link's, so the checks below see a file or a folder.
                if (S_ISLNK(target.st_mode) && (!LinkStaysInside(path) || ::stat(path.c_str(), &target) != 0))
                    continue;  // a link out of the store, or a dangling one
                if (S_ISDIR(target.st_mode))
                {
                    // The start is depth 0, so folders down to depth 31 are entered. Entries that
                    // are neither folders nor regular files are skipped.
                    if (depth + 1 < kMaxDepth)
                        Enter(path, prefix + name + "/", depth + 1);
                }
                else if (S_ISREG(target.st_mode))
                {
                    names.push_back(prefix + name);
                }
            }
            ::closedir(directory);
        }
    };
}

bool NormaliseRelative(const std::string& path, std::string& resolved)
{
    resolved.clear();
    // A NUL would cut the path short once it is handed to the system as a C string.
    if (path.find('\0') != std::string::npos)
        return false;
    std::string slashed = path;
    for (char& c : slashed)
        if (c == '\\')
            c = '/';
    std::vector<std::string> parts;
    // "x/./y/../z" gives "x/z"; "../x" fails and leaves `resolved` empty.
    if (!Resolve(Components(slashed), parts))
        return false;
    resolved = Join(parts);
    return true;
}

std::string NormaliseAbsolute(const std::string& path)
{
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
        return std::string();
    std::vector<std::string> parts;
    // ".." above the root stays at the root, as the system resolves it.
    for (const std::string& part : Components(path))
    {
        if (part == ".")
            continue;
        if (part == "..")
        {
            // ".." at the root stays there: "/../a" gives "/a".
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    return "/" + Join(parts);
}

bool IsSameOrBelow(const std::string& path, const std::string& root)
{
    if (root.empty())
        return false;
    const std::string base = TrimTrailingSeparators(root);
    const std::string candidate = TrimTrailingSeparators(path);
    // The root "/" contains every absolute path.
    if (base == "/")
        return !candidate.empty() && candidate[0] == '/';
    if (candidate.compare(0, base.size(), base) != 0)
        return false;
    // A prefix alone is not enough: "/media/card10" starts with "/media/card1", but the next
    // character is not "/".
    return candidate.size() == base.size() || candidate[base.size()] == '/';
}

std::string RelativeTo(const std::string& path, const std::string& root)
{
    const std::string base = TrimTrailingSeparators(root);
    // Only the length of the root is used, so containment must be checked first: "/s/a/b" under
    // "/s/" gives "a/b".
    std::string rest = path.size() > base.size() ? path.substr(base.size()) : std::string();
    while (!rest.empty() && rest.front() == '/')
        rest.erase(0, 1);
    return rest;
}

bool ExtensionInList(const std::string& extension, const std::string& list)
{
    if (list.empty())
        return true;
    const std::string wanted = LowerExtension(extension);
    if (wanted.empty())
        return false;
    std::string::size_type start = 0;
    while (start <= list.size())
    {
        // Commas, semicolons and spaces all separate. The empty part between ", " never matches,
        // because `wanted` is not empty.
        std::string::size_type end = list.find_first_of(",; ", start);
        if (end == std::string::npos)
            end = list.size();
        if (LowerExtension(list.substr(start, end - start)) == wanted)
            return true;
        start = end + 1;
    }
    return false;
}

std::vector<std::string> ListFilesBelow(const std::string& folder, bool skipHiddenTop, const std::string& root)
{
    Walk walk;
    walk.skipHiddenTop = skipHiddenTop;
    // With no root the folder is its own root. A folder that does not exist makes realpath fail,
    // which gives an empty list.
    char* resolved = ::realpath((root.empty() ? folder : root).c_str(), nullptr);
    if (resolved == nullptr)
        return {};
    walk.realRoot = resolved;
    std::free(resolved);
    // The starting folder's real path must lie inside the root too, or nothing at all is listed.
    if (!root.empty() && !walk.LinkStaysInside(folder))
        return {};  // the folder itself leads out of the store
    walk.Enter(folder, std::string(), 0);
    return std::move(walk.names);
}

bool IsValidName(const std::string& name)
{
    // The length 3 makes the NUL part of the set; a plain literal would end before it.
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool PathExists(const std::string& path)
{
    struct stat status {};
    // lstat, so a dangling link still counts as something there.
    return !path.empty() && ::lstat(path.c_str(), &status) == 0;
}

bool IsFolder(const std::string& path)
{
    struct stat status {};
    // stat follows links, so a link to a folder counts as a folder.
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsRegularFile(const std::string& path)
{
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}
}
