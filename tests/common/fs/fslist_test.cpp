// The mounted file systems by kind, read from a mount table fixture.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "common/fs/fslist.h"
#include "common/mem/vrkmem.h"

namespace {

std::vector<std::string> take(char **list)
{
    std::vector<std::string> names;
    if (!list) return names;
    for (char **p = list; *p; ++p) {
        names.push_back(*p);
        VRK_FREE(*p);
    }
    VRK_FREE(list);
    return names;
}

TEST(FsList, KindsFromFixture)
{
    fsSetMountTablePath(VRK_SOURCE_DIR "/tests/common/opt/fixture/mounts");
    EXPECT_EQ(take(GetFSList(FS_KIND_LOCAL)),
              (std::vector<std::string>{"/", "/home", "/usr", "/vrm", "/data disk", "/usr"}));
    EXPECT_EQ(take(GetFSList(FS_KIND_REMOTE)), (std::vector<std::string>{"/mnt/nfs"}));
    EXPECT_EQ(take(GetFSList(FS_KIND_SPECIAL)), (std::vector<std::string>{"/proc", "/tmp"}));
    EXPECT_TRUE(take(GetFSList(FS_KIND_OTHER)).empty());
    fsSetMountTablePath(VRK_SOURCE_DIR "/no/such/table");
    EXPECT_EQ(GetFSList(FS_KIND_LOCAL), nullptr);
    fsSetMountTablePath(nullptr);
    EXPECT_FALSE(take(GetFSList(FS_KIND_LOCAL | FS_KIND_SPECIAL | FS_KIND_REMOTE | FS_KIND_OTHER)).empty());
}

TEST(FsList, KindOfType)
{
    EXPECT_EQ(fsKindOf("ext4", "/dev/sda1"), FS_KIND_LOCAL);
    EXPECT_EQ(fsKindOf("fuseblk", "/dev/sdb1"), FS_KIND_LOCAL);
    EXPECT_EQ(fsKindOf("nfs", "host:/x"), FS_KIND_REMOTE);
    EXPECT_EQ(fsKindOf("sysfs", "sysfs"), FS_KIND_SPECIAL);
    EXPECT_EQ(fsKindOf("overlay", "overlay"), FS_KIND_OTHER);
}

} // namespace
