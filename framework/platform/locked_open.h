// Opening a file under the sharing emulation; used by the file functions of the platform seam.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "framework/platform/descriptor.h"

namespace platform::internal {

// How OpenLocked opens a file.
struct LockedOpen {
  int flags = O_RDONLY;           // open(2) flags; O_CLOEXEC and O_NONBLOCK are added
  bool exclusive = false;         // the exclusive lock, else the shared one
  int timeout_milliseconds = -1;  // how long to wait for the lock; -1: until it is had
};
// The one way the platform opens a file under the sharing emulation: opens a regular file (made
// 0600 with O_CREAT), takes its flock for the life of the descriptor and makes sure the
// descriptor still belongs to the file at the path: a file moved away or deleted while we waited
// for the lock is opened again. O_TRUNC is applied only once the lock is held; a read-only file
// is not opened for writing. `locked` (when given) receives the file's stat as it was once the
// lock was held: its length then, before any write of ours. None, errno set, on failure: ENOENT
// for no file, EWOULDBLOCK for a lock still held by others at the time limit, EISDIR for a
// folder, EINVAL for a pipe or a device (refused without waiting), EACCES for a read-only file.
Descriptor OpenLocked(const std::string& host_path, const LockedOpen& how,
                      struct stat* locked = nullptr);
// OpenLocked with the shared lock, waited for as long as it takes.
Descriptor OpenShared(const std::string& host_path, int flags, struct stat* locked = nullptr);
// Takes the flock of an open file, waiting up to the time limit (-1: as long as it takes), giving
// way to a momentary holder; false with errno (EWOULDBLOCK: still held) when it was not had.
bool LockWithin(int fd, bool exclusive, int timeout_milliseconds);

// true when the descriptor is the file now at the path.
bool StillAtPath(int fd, const std::string& host_path);
// true when the file that `held` describes is the one now at the path; `named` (when given)
// receives the stat of the file at the path.
bool StillAtPath(const struct stat& held, const std::string& host_path,
                 struct stat* named = nullptr);

// Waits until the file's content is on the disk (fsync); false when it could not be told so.
bool SyncFile(int fd);
// Waits until the file's content and its length are on the disk, leaving its times, which nobody
// reads back after a crash (fdatasync); false when it could not be told so.
bool SyncData(int fd);
// Waits until the entries of the folder that holds the host path (a rename or a new name in it)
// are on the disk; false when they could not be synced.
bool SyncFolderOf(const std::string& host_path);

// Writes all bytes, retrying short writes and interruptions. *written (when given) counts the
// bytes that reached the file, also when a later part failed.
bool WriteAll(int fd, const char* data, size_t length, size_t* written = nullptr);

}  // namespace platform::internal
