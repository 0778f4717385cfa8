// The freshness stamp and the whole content of a file named by its host path, for a caller that
// keeps the host path of a name it asks about often (the databank store's caches and reads).
#pragma once
#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>

#include "framework/platform/files.h"

namespace platform {

// The stamp that a stat of a regular file tells.
FileStamp StampOfStat(const struct stat& st);
// Stamp of the regular file at a host path; length -1 when there is none.
FileStamp GetHostFileStamp(const std::string& host_path);

enum class HostRead { kDone, kAbsent, kFailed };
// Told the first bytes of a file, true when they are all the caller needs.
using EnoughTest = std::function<bool(std::string_view)>;
// The bytes of a file longer than this that are read first when a test of enough is given.
inline constexpr size_t kFirstPart = 16384;
// Reads the whole regular file at a host path as an input open of the file would (under its
// shared lock), into `bytes`, whose earlier content is overwritten; `stamp` is the file's stamp
// taken before the read. kAbsent when no regular file is there, kFailed when it cannot be read.
// With `enough`, a file longer than kFirstPart is read in two steps, and the read ends after the
// first when `enough` accepts its bytes: `bytes` then holds only those, fewer than the stamp's
// length.
HostRead ReadHostFile(const std::string& host_path, std::string* bytes, FileStamp* stamp,
                      const EnoughTest& enough = nullptr);

// Replaces the regular file at a host path by `content` in one atomic step: the content goes to a
// hidden file beside it (".<name>.new", made anew), which takes the file's place and permission
// bits by a rename. A failure, with the file as it was, when it is missing, read-only, or any step
// fails; the result names the host path. For one writer of the file at a time.
Result ReplaceHostFile(const std::string& host_path, std::string_view content);

}  // namespace platform
