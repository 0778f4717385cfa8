// Numbered open files: line reading, queued text writes, single-byte access.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "framework/platform/descriptor.h"
#include "framework/platform/files.h"
#include "framework/platform/locked_open.h"
#include "framework/platform/paths.h"
#include "framework/platform/syscalls.h"

namespace platform {
namespace {

struct OpenFileEntry {
  Descriptor fd;
  OpenMode mode = OpenMode::kInput;
  std::string host_path;
  std::string name;       // the Windows name it was opened by, for the results of its writes
  int write_refused = 0;  // a kBinary file opened for reading only: why it could not be written
  std::string pending;    // text queued for kAppend / kOutput
  std::string buffer;     // bytes read and not yet returned as lines
  size_t position = 0;    // first unread byte of buffer
  bool at_end = false;    // sys::Read() reported the end of the file
};

struct FileTable {
  std::mutex mutex;
  std::vector<std::unique_ptr<OpenFileEntry>> slots;  // slot i holds file number i + 1
};

FileTable& Table() {
  static FileTable table;
  return table;
}

constexpr size_t kReadChunk = 65536;

// The lowest free slot; `from` on, skipping one slot taken in thought.
size_t FreeSlotLocked(const FileTable& table, size_t from = 0, size_t also_taken = SIZE_MAX) {
  size_t slot = from;
  while (slot < table.slots.size() && (table.slots[slot] != nullptr || slot == also_taken)) ++slot;
  if (slot == also_taken) ++slot;
  return slot;
}

OpenFileEntry* EntryLocked(FileTable& table, int number) {
  if (number < 1 || static_cast<size_t>(number) > table.slots.size()) return nullptr;
  return table.slots[static_cast<size_t>(number) - 1].get();
}

int FlagsFor(OpenMode mode) {
  switch (mode) {
    case OpenMode::kInput:
      return O_RDONLY;
    case OpenMode::kAppend:
      return O_WRONLY | O_APPEND | O_CREAT;
    case OpenMode::kOutput:
      return O_WRONLY | O_CREAT | O_TRUNC;
    case OpenMode::kBinary:
      return O_RDWR;
  }
  return O_RDONLY;
}

// Reads the next chunk into the entry's buffer; false at the end or on an error.
bool Refill(OpenFileEntry& entry) {
  if (entry.at_end) return false;
  if (entry.position > 0) {
    entry.buffer.erase(0, entry.position);
    entry.position = 0;
  }
  size_t old_size = entry.buffer.size();
  entry.buffer.resize(old_size + kReadChunk);
  ssize_t got;
  do {
    got = sys::Read(entry.fd.get(), entry.buffer.data() + old_size, kReadChunk);
  } while (got < 0 && errno == EINTR);
  entry.buffer.resize(old_size + (got > 0 ? static_cast<size_t>(got) : 0));
  if (got <= 0) entry.at_end = true;
  return got > 0;
}

// Appends in one write; an append that fails part way is taken back, so that it lands whole or
// not at all, unless another writer has appended behind it meanwhile. `locked` is the file's
// stat since the lock was held (nullptr: taken here).
bool AppendWhole(int fd, std::string_view text, const struct stat* locked = nullptr) {
  struct stat before;
  bool sized = true;
  if (locked != nullptr) {
    before = *locked;
  } else {
    sized = sys::Fstat(fd, &before) == 0;
  }
  size_t written = 0;
  if (internal::WriteAll(fd, text.data(), text.size(), &written)) return true;
  const int error = errno;  // why the write failed, for the caller
  struct stat after;
  if (sized && written > 0 && sys::Fstat(fd, &after) == 0 &&
      after.st_size == before.st_size + static_cast<off_t>(written))
    sys::Ftruncate(fd, before.st_size);  // Ignore error: nothing better can be done
  errno = error;
  return false;
}

// Writes the queued text of an output file; a file moved away from an appender since it was
// opened is opened again at its path, so the text lands where its name now is.
bool Flush(OpenFileEntry& entry) {
  if (entry.mode == OpenMode::kAppend && !internal::StillAtPath(entry.fd.get(), entry.host_path)) {
    Descriptor file = internal::OpenShared(entry.host_path, FlagsFor(OpenMode::kAppend));
    if (!file.IsOpen()) return false;
    entry.fd = std::move(file);  // the old descriptor closes; an error there is ignored
  }
  if (entry.pending.empty()) return true;
  if (entry.mode == OpenMode::kAppend) return AppendWhole(entry.fd.get(), entry.pending);
  return internal::WriteAll(entry.fd.get(), entry.pending.data(), entry.pending.size());
}

// Gives an open descriptor the lowest free file number.
int Number(Descriptor fd, OpenMode mode, std::string host_path, std::string_view name) {
  auto entry = std::make_unique<OpenFileEntry>();
  entry->fd = std::move(fd);
  entry->mode = mode;
  entry->host_path = std::move(host_path);
  entry->name = name;
  FileTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  size_t slot = FreeSlotLocked(table);
  if (slot == table.slots.size()) table.slots.emplace_back();
  table.slots[slot] = std::move(entry);
  return static_cast<int>(slot) + 1;
}

}  // namespace

int OpenFile(std::string_view name, OpenMode mode) {
  std::string host = HostPath(name);
  if (host.empty()) {
    errno = ENOENT;  // a name that maps to no host path names no file
    return 0;
  }
  Descriptor fd = internal::OpenShared(host, FlagsFor(mode));
  int write_refused = 0;
  if (!fd.IsOpen() && mode == OpenMode::kBinary) {
    write_refused = errno;
    fd = internal::OpenShared(host, O_RDONLY);
    if (!fd.IsOpen()) errno = write_refused;  // why it cannot be written is the reason that counts
  }
  if (!fd.IsOpen()) return 0;
  const int number = Number(std::move(fd), mode, std::move(host), name);
  if (write_refused != 0) {
    FileTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    EntryLocked(table, number)->write_refused = write_refused;
  }
  return number;
}

int OpenNewFile(std::string_view name) {
  std::string host = HostPath(name);
  if (host.empty()) {
    errno = ENOENT;  // a name that maps to no host path names no file
    return 0;
  }
  // Ignore error: what cannot be removed makes the exclusive open below fail.
  sys::Unlink(host.c_str());
  Descriptor fd = internal::OpenShared(host, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
  if (!fd.IsOpen()) return 0;
  return Number(std::move(fd), OpenMode::kOutput, std::move(host), name);
}

Result AppendToFile(std::string_view name, std::string_view text) {
  // A name that exists as written is what HostPath maps it to: opening it without creating it
  // saves the mapping's stat. A missing one is mapped in full and created.
  std::string host = HostPathAsWritten(name);
  struct stat locked;
  Descriptor fd =
      host.empty() ? Descriptor() : internal::OpenShared(host, O_WRONLY | O_APPEND, &locked);
  if (!fd.IsOpen()) {
    host = HostPath(name);
    if (host.empty()) return Failed(Step::kOpen, ENOENT, name);
    fd = internal::OpenShared(host, FlagsFor(OpenMode::kAppend), &locked);
    if (!fd.IsOpen()) return FailedNow(Step::kOpen, name);
  }
  // Readers that move a file away hold it alone first: the shared lock, held since the open,
  // keeps the file at its name until the close.
  Result result =
      AppendWhole(fd.get(), text, &locked) ? Succeeded() : FailedNow(Step::kWrite, name);
  // The write's reason, not the close's, when both failed.
  if (!fd.Close() && result.ok()) result = FailedNow(Step::kWrite, name);
  return result;
}

int NextFreeFileNumber() {
  FileTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  return static_cast<int>(FreeSlotLocked(table)) + 1;
}

int NextFreeFileNumberBeside(int taken) {
  FileTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  return static_cast<int>(FreeSlotLocked(table, 0, static_cast<size_t>(taken) - 1)) + 1;
}

bool ReadLine(int number, std::string* line) {
  FileTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  OpenFileEntry* entry = EntryLocked(table, number);
  if (entry == nullptr || entry->mode != OpenMode::kInput || line == nullptr) return false;
  size_t searched = entry->position;
  for (;;) {
    size_t newline = entry->buffer.find('\n', searched);
    if (newline != std::string::npos) {
      size_t end = newline;
      if (end > entry->position && entry->buffer[end - 1] == '\r') --end;
      line->assign(entry->buffer, entry->position, end - entry->position);
      entry->position = newline + 1;
      return true;
    }
    size_t consumed = entry->position;
    searched = entry->buffer.size() - consumed;  // offset after Refill drops what was consumed
    if (!Refill(*entry)) break;
  }
  if (entry->position >= entry->buffer.size()) return false;
  // A last line without its terminator.
  size_t end = entry->buffer.size();
  if (entry->buffer[end - 1] == '\r') --end;
  line->assign(entry->buffer, entry->position, end - entry->position);
  entry->position = entry->buffer.size();
  return true;
}

bool ReadAll(int number, std::string* content) {
  FileTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  OpenFileEntry* entry = EntryLocked(table, number);
  if (entry == nullptr || entry->mode != OpenMode::kInput || content == nullptr) return false;
  content->append(entry->buffer, entry->position, std::string::npos);
  entry->buffer.clear();
  entry->position = 0;
  if (entry->at_end) return true;
  // One read of the whole file when its length is known, then on to the end in case it grew.
  // One byte more than the file holds, so that the first read sees its end at once: a regular
  // file reads short only at its end, so a short read ends it without another read (and without
  // the next chunk's room, which was zeroed for every databank read).
  struct stat st;
  size_t chunk = kReadChunk;
  bool regular = false;
  if (sys::Fstat(entry->fd.get(), &st) == 0 && st.st_size >= 0) {
    chunk = static_cast<size_t>(st.st_size) + 1;
    regular = S_ISREG(st.st_mode);
  }
  for (;;) {
    size_t old_size = content->size();
    content->resize(old_size + chunk);
    ssize_t got;
    do {
      got = sys::Read(entry->fd.get(), content->data() + old_size, chunk);
    } while (got < 0 && errno == EINTR);
    content->resize(old_size + (got > 0 ? static_cast<size_t>(got) : 0));
    if (got <= 0 || (regular && static_cast<size_t>(got) < chunk)) {
      entry->at_end = true;
      return got >= 0;
    }
    chunk = std::max(chunk, kReadChunk);  // it grew since: on in larger steps
  }
}

bool WriteText(int number, std::string_view text) {
  FileTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  OpenFileEntry* entry = EntryLocked(table, number);
  if (entry == nullptr || (entry->mode != OpenMode::kAppend && entry->mode != OpenMode::kOutput))
    return false;
  entry->pending.append(text);
  return true;
}

Result WriteTextNow(int number, std::string_view text) {
  FileTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  OpenFileEntry* entry = EntryLocked(table, number);
  if (entry == nullptr) return Failed(Step::kWrite, EBADF, "");
  if (entry->mode != OpenMode::kOutput || !entry->pending.empty())
    return Failed(Step::kWrite, EBADF, entry->name);
  if (!internal::WriteAll(entry->fd.get(), text.data(), text.size()))
    return FailedNow(Step::kWrite, entry->name);
  return Succeeded();
}

bool ReadByte(int number, int64_t position, char* byte) {
  FileTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  OpenFileEntry* entry = EntryLocked(table, number);
  if (entry == nullptr || entry->mode != OpenMode::kBinary || position < 0 || byte == nullptr)
    return false;
  ssize_t got;
  do {
    got = sys::Pread(entry->fd.get(), byte, 1, static_cast<off_t>(position));
  } while (got < 0 && errno == EINTR);
  return got == 1;
}

bool WriteByte(int number, int64_t position, char byte) {
  FileTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  OpenFileEntry* entry = EntryLocked(table, number);
  if (entry == nullptr || entry->mode != OpenMode::kBinary || position < 0) return false;
  ssize_t put;
  do {
    put = sys::Pwrite(entry->fd.get(), &byte, 1, static_cast<off_t>(position));
  } while (put < 0 && errno == EINTR);
  return put == 1;
}

bool ReadAt(int number, int64_t position, size_t length, std::string* bytes) {
  FileTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  OpenFileEntry* entry = EntryLocked(table, number);
  if (entry == nullptr || entry->mode != OpenMode::kBinary || position < 0 || bytes == nullptr)
    return false;
  bytes->resize(length);
  ssize_t got;
  do {
    got = sys::Pread(entry->fd.get(), bytes->data(), length, static_cast<off_t>(position));
  } while (got < 0 && errno == EINTR);
  bytes->resize(got > 0 ? static_cast<size_t>(got) : 0);
  return got >= 0;
}

Result WriteAt(int number, int64_t position, std::string_view bytes) {
  FileTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  OpenFileEntry* entry = EntryLocked(table, number);
  if (entry == nullptr) return Failed(Step::kWrite, EBADF, "");
  if (entry->mode != OpenMode::kBinary || position < 0)
    return Failed(Step::kWrite, EINVAL, entry->name);
  if (entry->write_refused != 0) return Failed(Step::kWrite, entry->write_refused, entry->name);
  while (!bytes.empty()) {
    ssize_t put =
        sys::Pwrite(entry->fd.get(), bytes.data(), bytes.size(), static_cast<off_t>(position));
    if (put < 0 && errno == EINTR) continue;
    // A write that puts nothing and reports nothing has no room left.
    if (put == 0) return Failed(Step::kWrite, ENOSPC, entry->name);
    if (put < 0) return FailedNow(Step::kWrite, entry->name);
    bytes.remove_prefix(static_cast<size_t>(put));
    position += put;
  }
  return Succeeded();
}

Result FlushFileToDisk(int number) {
  FileTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  OpenFileEntry* entry = EntryLocked(table, number);
  if (entry == nullptr) return Failed(Step::kWrite, EBADF, "");
  if (entry->mode != OpenMode::kAppend && entry->mode != OpenMode::kOutput)
    return Failed(Step::kWrite, EBADF, entry->name);
  if (!Flush(*entry)) return FailedNow(Step::kWrite, entry->name);
  entry->pending.clear();
  if (!internal::SyncFile(entry->fd.get())) return FailedNow(Step::kWrite, entry->name);
  return Succeeded();
}

bool FlushFolderToDisk(std::string_view name) {
  const std::string host = HostPath(name);
  return !host.empty() && internal::SyncFolderOf(host);
}

bool CloseFile(int number) {
  std::unique_ptr<OpenFileEntry> entry;
  {
    FileTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    if (EntryLocked(table, number) == nullptr) return false;
    entry = std::move(table.slots[static_cast<size_t>(number) - 1]);
    while (!table.slots.empty() && table.slots.back() == nullptr) table.slots.pop_back();
  }
  bool ok = true;
  if (entry->mode == OpenMode::kAppend || entry->mode == OpenMode::kOutput) ok = Flush(*entry);
  const int error = errno;
  if (!entry->fd.Close()) {
    ok = false;
  } else if (!ok) {
    errno = error;  // the write's reason, not the close's
  }
  return ok;
}

}  // namespace platform
