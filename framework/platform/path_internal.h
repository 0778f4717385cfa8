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

}  // namespace platform::internal
