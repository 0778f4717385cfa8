// The system calls of the platform seam, reached through one table of function pointers so that a
// test can make the Nth call of a kind fail (fault_injection.h). Only framework/platform calls
// these; each behaves as the POSIX call of the same name, errno included.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace platform::sys {

// The kinds of call a test can make fail.
enum class Call {
  kOpen,
  kClose,
  kRead,
  kWrite,
  kPread,
  kPwrite,
  kFstat,
  kStat,
  kLstat,
  kRename,
  kLink,
  kUnlink,
  kFlock,
  kFcntl,
  kMkdir,
  kOpendir,
  kFsync,  // fsync and fdatasync
  kFtruncate,
  kFchmod,
  kMmap,
  kKill,
  kFallocate,
  kCount
};

int Open(const char* path, int flags, mode_t mode = 0);
int Close(int fd);
ssize_t Read(int fd, void* buffer, size_t count);
ssize_t Write(int fd, const void* buffer, size_t count);
ssize_t Pread(int fd, void* buffer, size_t count, off_t offset);
ssize_t Pwrite(int fd, const void* buffer, size_t count, off_t offset);
int Fstat(int fd, struct stat* st);
int Stat(const char* path, struct stat* st);
int Lstat(const char* path, struct stat* st);
int Fstatat(int dir_fd, const char* name, struct stat* st, int flags);
// rename(2) with renameat2's flags (RENAME_NOREPLACE); flags 0 replaces the target.
int Rename(const char* from, const char* to, unsigned flags);
int Link(const char* from, const char* to);
int Unlink(const char* path);
int Flock(int fd, int operation);
// fcntl(2) for the record-lock commands, which take a struct flock.
int FcntlLock(int fd, int command, struct flock* lock);
int Mkdir(const char* path, mode_t mode);
DIR* Opendir(const char* path);
DIR* Fdopendir(int fd);
int Fsync(int fd);
int Fdatasync(int fd);
int Ftruncate(int fd, off_t length);
// posix_fallocate(3), with the result as a system call gives it: 0, or -1 with errno set.
int Fallocate(int fd, off_t offset, off_t length);
int Fchmod(int fd, mode_t mode);
// mmap(2); MAP_FAILED on failure.
void* Mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset);
// kill(2).
int Kill(pid_t pid, int signal_number);

}  // namespace platform::sys
