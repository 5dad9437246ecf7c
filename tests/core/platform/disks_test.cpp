// The disks behind folders: one disk or two, and the removable disks a
// mounts file lists.
#include "core/platform/disks.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kv::platform {
namespace {

TEST(DisksTest, RemovableDisksAreTheUsersMediaAndMntDevices) {
  const char* mounts =
      "/dev/nvme0n1p2 / ext4 rw,relatime 0 0\n"
      "proc /proc proc rw 0 0\n"
      "/dev/sdb1 /media/kalle/USB\\040MINNE vfat rw 0 0\n"
      "/dev/sdc1 /run/media/kalle/KOPIA exfat rw 0 0\n"
      "/dev/sdd1 /media/lisa/HENNES vfat rw 0 0\n"
      "/dev/sde1 /mnt/backup ext4 rw 0 0\n"
      "tmpfs /mnt/ram tmpfs rw 0 0\n"
      "/dev/sdf1 /mnt/a/b ext4 rw 0 0\n"
      "/dev/sdg1 /media/kalle ext4 rw 0 0\n";
  EXPECT_EQ(RemovableDisks(mounts, "kalle"),
            (std::vector<std::string>{"/media/kalle/USB MINNE", "/run/media/kalle/KOPIA",
                                      "/mnt/backup"}));
}

TEST(DisksTest, SameDiskComparesTheDevices) {
  const std::string tmp = std::filesystem::temp_directory_path().string();
  EXPECT_TRUE(SameDisk(tmp, tmp));
  EXPECT_FALSE(SameDisk(tmp, tmp + "/kv-no-such-folder"));
  if (std::filesystem::exists("/proc/self")) {
    EXPECT_FALSE(SameDisk(tmp, "/proc/self"));  // proc is a file system of its own
  }
}

}  // namespace
}  // namespace kv::platform
