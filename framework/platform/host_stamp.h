// The freshness stamp of a file named by its host path: one stat(), for a caller that keeps the
// host path of a name it asks about often (the databank store's caches).
#pragma once
#include <string>

#include "framework/platform/files.h"

namespace platform {

// Stamp of the regular file at a host path; length -1 when there is none.
FileStamp GetHostFileStamp(const std::string& host_path);

}  // namespace platform
