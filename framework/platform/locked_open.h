// Opening a file under the sharing emulation; used by the file functions of the platform seam.
#pragma once
#include <sys/stat.h>

#include <string>

namespace platform::internal {

// Opens a regular file with open(2) flags (O_CLOEXEC is added), takes a shared flock for the
// life of the descriptor and makes sure the descriptor still belongs to the file at the path: a
// file moved away or deleted while we waited for the lock is opened again. O_TRUNC is applied
// only once the lock is held. -1 on failure. `locked` (when given) receives the file's stat as
// it was once the lock was held: its length then, before any write of ours.
int OpenShared(const std::string& host_path, int flags, struct stat* locked = nullptr);

// true when the descriptor is the file now at the path.
bool StillAtPath(int fd, const std::string& host_path);
// true when the file that `held` describes is the one now at the path; `named` (when given)
// receives the stat of the file at the path.
bool StillAtPath(const struct stat& held, const std::string& host_path,
                 struct stat* named = nullptr);

// Writes all bytes, retrying short writes and interruptions. *written (when given) counts the
// bytes that reached the file, also when a later part failed.
bool WriteAll(int fd, const char* data, size_t length, size_t* written = nullptr);

}  // namespace platform::internal
