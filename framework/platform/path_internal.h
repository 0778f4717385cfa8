// Pieces of the path mapping shared by the other files of the platform seam; not for use above it.
#pragma once
#include <sys/stat.h>

#include <string>
#include <string_view>

namespace platform::internal {

// HostPath that also reports the stat() of the result when the name exists as written, so a
// caller that needs the stat anyway (the freshness stamp) pays for one system call, not two.
// *have_stat is false when the stat was not taken or failed.
std::string HostPathWithStat(std::string_view windows_name, struct stat* st, bool* have_stat);

// "." and ".." folded, repeated "/" removed; the path must be absolute.
std::string NormalizeHostPath(std::string_view absolute_path);

// The current working folder as a host path; "" when it cannot be read.
std::string CurrentHostFolder();

// Makes a host folder and its missing parents, each made 0700; true when a folder is there now.
// false when one could not be made, or something other than a folder (a file, a link to one)
// stands at the name or at a parent's.
[[nodiscard]] bool MakeFolders(const std::string& host_path);

}  // namespace platform::internal
