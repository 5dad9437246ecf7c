// The disks behind folders, for the backup: whether two folders lie on the
// same disk (a backup there is lost with the data when the disk fails), and
// the removable disks that are mounted now (the user's media folders,
// /media/$USER/*, /run/media/$USER/*, and /mnt/*, as /proc/self/mounts lists
// them). Paths are Windows-1252, as every path of the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv::platform {

// True when both folders exist and lie on the same device (st_dev).
bool SameDisk(const std::string& a, const std::string& b);

// The mount points of removable disks now mounted, in the order the system
// lists them. `mounts`: the text of the mounts file (read when empty);
// `user`: the user's name ($USER when empty).
std::vector<std::string> RemovableDisks(std::string_view mounts = {}, std::string user = {});

// The mounts file RemovableDisks reads: /proc/self/mounts, unless a test
// names another (a missing file lists no disk).
void SetMountsFile(std::string path);

}  // namespace kv::platform
