/*
 * Checks the path helpers that keep store access inside a store. They turn typed or stored
 * relative paths into clean ones, or reject them if they climb above their start, and test whether
 * an absolute path lies within a store root by whole components. They also match file extensions
 * against separated lists, list the files below a folder without leaving given bounds through
 * symbolic links, and trim or split path text. Each test runs a table of cases and streams the
 * failing input into the assertion message.
 */
#include "base/files/PathFunctions.h"
#include "base/files/StorePaths.h"

#include "StoreFixture.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace
{
using StoreTest::MakeFolder;
using StoreTest::Touch;
using TestSupport::TempFolder;

// One row of the NormaliseRelative table: the input, whether it must be accepted, and the text the
// out-parameter must then hold.
struct RelativeCase
{
    std::string path;
    bool accepted;
    std::string resolved;
};

TEST(StorePaths, RelativePathsAreNormalisedAndNeverClimbOut)
{
    // Two 300-character components joined give a 601-character path, which must come back whole,
    // so length alone never causes a rejection.
    const std::string longName(300, 'n');
    // Leading and doubled separators are dropped, so "/etc/passwd" becomes "etc/passwd" and stays
    // inside the store. A ".." cancels the component before it ("a/../b" gives "b"), but one with
    // nothing left to cancel rejects the whole path. The NUL case passes its length, 18, so the
    // string keeps the NUL and the bytes after it.
    const std::vector<RelativeCase> cases = {
        {"samples/kick.wav", true, "samples/kick.wav"},
        {"samples\\Drums\\kick.wav", true, "samples/Drums/kick.wav"},
        {"/samples/kick.wav", true, "samples/kick.wav"},
        {"samples//kick.wav", true, "samples/kick.wav"},
        {"//samples/kick.wav//", true, "samples/kick.wav"},
        {"./samples/./kick.wav", true, "samples/kick.wav"},
        {"a/../b", true, "b"},
        {"/etc/passwd", true, "etc/passwd"},
        {"", true, ""},
        {"../x", false, ""},
        {"..", false, ""},
        {"a/../../b", false, ""},
        {"samples/../../../etc/passwd", false, ""},
        {"..\\..\\x", false, ""},
        {std::string("samples/x\0/../../y", 18), false, ""},
        {longName + "/" + longName, true, longName + "/" + longName},
    };
    for (const RelativeCase& c : cases)
    {
        // The seed shows that a rejected path clears the out-parameter to empty rather than
        // leaving it untouched.
        std::string resolved = "unchanged";
        EXPECT_EQ(StorePaths::NormaliseRelative(c.path, resolved), c.accepted) << c.path;
        EXPECT_EQ(resolved, c.resolved) << c.path;
    }
}

TEST(StorePaths, StoresContainWholeComponentsOnly)
{
    struct Case
    {
        std::string path;
        std::string root;
        bool below;
    };
    // Containment is by whole components: "card10" is not below "card1". A trailing separator on
    // either side is ignored, "/" contains everything, and an empty path or root contains nothing.
    const std::vector<Case> cases = {
        {"/media/u/Tandor/card1", "/media/u/Tandor/card1", true},
        {"/media/u/Tandor/card1/samples/a.wav", "/media/u/Tandor/card1", true},
        {"/media/u/Tandor/card10/samples/a.wav", "/media/u/Tandor/card1", false},
        {"/media/u/Tandor2", "/media/u/Tandor", false},
        {"/media/u/Tandor/card1", "/media/u/Tandor/", true},
        {"/media/u/Tandor/card1/", "/media/u/Tandor/card1", true},
        {"/anything", "/", true},
        {"/media/u", "", false},
        {"", "/media", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StorePaths::IsSameOrBelow(c.path, c.root), c.below) << c.path << " in " << c.root;

    // NormaliseAbsolute removes "//", "." and "..", and never climbs above "/" ("/../.." gives
    // "/"). A relative input gives empty text.
    EXPECT_EQ(StorePaths::NormaliseAbsolute("/media//u/./Tandor/card1/../card2/"), "/media/u/Tandor/card2");
    EXPECT_EQ(StorePaths::NormaliseAbsolute("/../.."), "/");
    EXPECT_EQ(StorePaths::NormaliseAbsolute("relative/path"), "");
    // RelativeTo strips the root and the separator after it.
    EXPECT_EQ(StorePaths::RelativeTo("/media/u/card1/samples/a.wav", "/media/u/card1"), "samples/a.wav");
}

TEST(StorePaths, ExtensionsCompareWhole)
{
    struct Case
    {
        std::string extension;
        std::string list;
        bool in;
    };
    // Lists may be split by commas or semicolons, and matching ignores case and a leading dot on
    // an entry (".tndk"). Only whole entries match, so "if" misses "aif" and "g;j" cannot span a
    // separator. An empty list accepts any extension, even an empty one; otherwise an empty
    // extension never matches.
    const std::vector<Case> cases = {
        {"wav", "aif,aiff,wav,tnsd", true},  {"WAV", "aif,aiff,wav,tnsd", true}, {"aif", "aif,aiff,wav,tnsd", true},
        {"if", "aif,aiff,wav,tnsd", false},  {"av", "aif,aiff,wav,tnsd", false}, {"tnsp", "aif,aiff,wav,tnsd", false},
        {"tn", "tnsn", false},               {"tnsn", "tnsn", true},             {"tndk", ".tndk", true},
        {"png", "png;jpg", true},            {"JPG", "png;jpg", true},           {"g;j", "png;jpg", false},
        {"", "png;jpg", false},              {"", "", true},                     {"txt", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StorePaths::ExtensionInList(c.extension, c.list), c.in) << c.extension << " in " << c.list;
}

TEST(StorePaths, ScansListFilesOnlyAndEndOnLinkLoops)
{
    TempFolder root;
    Touch(root / "a.wav");
    Touch(root / ".hidden.wav");
    Touch(root / "sub/b.wav");
    Touch(root / "sub/.c.wav");
    Touch(root / ".hiddenfolder/d.wav");
    MakeFolder(root / "folder.wav");
    // A link back up and a link to itself: the walk must end.
    ASSERT_EQ(::symlink(root.Path().c_str(), (root / "sub/loop").c_str()), 0);
    // A link naming itself, which can never resolve.
    ASSERT_EQ(::symlink((root / "self").c_str(), (root / "self").c_str()), 0);
    // Links that stay inside are followed; a link to a folder or file elsewhere is not.
    ASSERT_EQ(::symlink("a.wav", (root / "alias.wav").c_str()), 0);
    TempFolder elsewhere;
    Touch(elsewhere / "e.wav");
    ASSERT_EQ(::symlink(elsewhere.Path().c_str(), (root / "linked").c_str()), 0);
    ASSERT_EQ(::symlink((elsewhere / "e.wav").c_str(), (root / "f.wav").c_str()), 0);
    // A link to the filesystem root, far outside the store.
    ASSERT_EQ(::symlink("/", (root / "r").c_str()), 0);

    // Names come back relative to the walked folder, and sorting removes the walk's order from the
    // comparison. With true, the dot-named file and folder at the top are left out, yet
    // "sub/.c.wav" is listed. The folder named "folder.wav" and every link that loops or leads
    // outside add nothing.
    std::vector<std::string> names = StorePaths::ListFilesBelow(root.Path(), true);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.wav", "alias.wav", "sub/.c.wav", "sub/b.wav"}));
    // A folder below the store is walked within the store's bounds (its link up to the store's
    // root is followed), never beyond them.
    names = StorePaths::ListFilesBelow(root / "sub", true, root.Path());
    EXPECT_NE(std::find(names.begin(), names.end(), "b.wav"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "loop/a.wav"), names.end());
    // Nothing reached through any link may come from the other folder.
    for (const std::string& name : names)
        EXPECT_EQ(name.find("e.wav"), std::string::npos) << name;
    // A starting folder that is itself a link out of bounds lists nothing.
    EXPECT_TRUE(StorePaths::ListFilesBelow(root / "linked", true, root.Path()).empty());

    names = StorePaths::ListFilesBelow(root.Path(), false);
    EXPECT_NE(std::find(names.begin(), names.end(), ".hidden.wav"), names.end());
    // A folder that does not exist gives an empty list rather than a failure.
    EXPECT_TRUE(StorePaths::ListFilesBelow(root / "missing", true).empty());
}

TEST(PathFunctions, TrimAndFirstComponents)
{
    struct Case
    {
        std::string in;
        std::string trimmed;
        std::string base;
    };
    // RemoveBoundingSeparators drops one separator at each end, so "//a//" keeps "/a/".
    // BaseFolderName keeps the first component, which is empty for "//a//" and for "/".
    const std::vector<Case> cases = {
        {"/", "", ""},
        {"//a//", "/a/", ""},
        {"", "", ""},
        {"samples/DRUMS/kick.wav", "samples/DRUMS/kick.wav", "samples"},
        {"/songs/", "songs", "songs"},
        {"drumkits", "drumkits", "drumkits"},
    };
    for (const Case& c : cases)
    {
        std::string trimmed = c.in;
        RemoveBoundingSeparators(trimmed);
        EXPECT_EQ(trimmed, c.trimmed) << c.in;
        std::string base = c.in;
        BaseFolderName(base);
        EXPECT_EQ(base, c.base) << c.in;
    }
    // Basename drops the folders and only the last extension ("Kick.Hard"). A trailing separator
    // gives the folder's name, "/" stays "/", and empty input gives "error".
    EXPECT_EQ(Basename("/Users/x/Kick.Hard.wav"), "Kick.Hard");
    EXPECT_EQ(Basename("/tmp/noext"), "noext");
    EXPECT_EQ(Basename("/tmp/folder/"), "folder");
    EXPECT_EQ(Basename("/"), "/");
    EXPECT_EQ(Basename(""), "error");
}
}

namespace
{
TEST(StorePaths, TypedNamesAreCheckedBeforeTheyBecomeFiles)
{
    // A leading dot or ".." inside a name is allowed. Empty, ".", "..", either separator and an
    // embedded NUL (a 3-byte string) are refused.
    for (const std::string& name : {std::string("Kick"), std::string("My kit 2"), std::string(".hidden"), std::string("a..b")})
        EXPECT_TRUE(StorePaths::IsValidName(name)) << name;
    for (const std::string& name : {std::string(""), std::string("."), std::string(".."), std::string("a/b"),
                                    std::string("a\\b"), std::string("a\0b", 3)})
        EXPECT_FALSE(StorePaths::IsValidName(name)) << name;
}
}
