#pragma once

#include <string>
#include <vector>

// Path rules shared by the stores, their files and their scans. Paths inside a store are
// relative, "/"-separated and never leave the store; paths on the computer are compared
// component by component, so "card1" is not a prefix of "card10".
namespace StorePaths
{
    // Makes a path relative to a store's root: "\\" becomes "/", leading, trailing and doubled
    // separators go, "." parts go and "a/../b" becomes "b". False (and `resolved` empty) when
    // the path would climb out of the store or holds a NUL character.
    bool NormaliseRelative(const std::string& path, std::string& resolved);

    // An absolute path with doubled separators, "." and ".." parts resolved by text alone (no
    // symbolic link is followed); the empty text for a relative path.
    std::string NormaliseAbsolute(const std::string& path);

    // True when `path` is `root` or lies inside it, comparing whole components. An empty root
    // contains nothing.
    bool IsSameOrBelow(const std::string& path, const std::string& root);

    // `path` relative to `root` (empty when they are the same); only meaningful when
    // IsSameOrBelow(path, root).
    std::string RelativeTo(const std::string& path, const std::string& root);

    // Whether a file extension belongs to an extension list such as "aif,aiff,wav", "png;jpg"
    // or ".tndk": whole extensions, compared without regard to ASCII case. An empty list admits
    // every file; an empty extension belongs to no list.
    bool ExtensionInList(const std::string& extension, const std::string& list);

    // The names of every regular file below `folder`, relative to it ("sub/kick.wav"), depth first in
    // the order the system lists each folder's entries. Folders themselves,
    // "." and ".." are not names. Symbolic links (to files or folders) are followed only when
    // their real path stays inside `root` (the store; `folder` itself when empty), so a link to
    // "/" is never walked; no folder is entered twice (a link loop ends) and the walk stops at a
    // depth of kMaxDepth folders. Names beginning with "." directly in `folder` are left out
    // when `skipHiddenTop` is set. A folder that cannot be read contributes nothing.
    constexpr int kMaxDepth = 32;
    std::vector<std::string> ListFilesBelow(const std::string& folder, bool skipHiddenTop,
                                            const std::string& root = std::string());

    // A name the user typed for a file or folder: not empty, not "." or "..", and without "/",
    // "\\" or NUL.
    bool IsValidName(const std::string& name);

    // Whether something (file, folder or link) exists at the path; nothing is created.
    bool PathExists(const std::string& path);
    bool IsFolder(const std::string& path);
    bool IsRegularFile(const std::string& path);
}
