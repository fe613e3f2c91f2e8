// The store icon is drawn above base/: this program links base/ alone, so no builder is
// installed unless a test installs one.

#include "base/files/AFilesystem.h"
#include "base/files/AFilesystemImageHook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    std::vector<std::string> gBuilt;

    void RecordBuild(const AFilesystem& filesystem)
    {
        gBuilt.push_back(filesystem.GetId());
    }
}

TEST(AFilesystemImageHook, OnlyTheThreeTextConstructorBuildsAtOnceThroughTheInstalledBuilder)
{
    gBuilt.clear();
    const AFilesystem before("a", "User", "");
    EXPECT_TRUE(gBuilt.empty());

    InstallFilesystemImageBuilder(RecordBuild);
    const AFilesystem user("u", "User", "");
    const AFilesystem card("c", "Card", AFilesystem::MountInfo(), "icons/icon.png");
    const AFilesystem copy(user);
    AFilesystem assigned;
    assigned = card;
    InstallFilesystemImageBuilder(nullptr);
    const AFilesystem after("z", "User", "");

    EXPECT_EQ(gBuilt, std::vector<std::string>{"u"});
}
