// Files with Windows semantics. Every function takes Windows names and never throws. The writes
// that replace or append to a file return a Result (why and where they failed); the other calls
// turn a failure into a plain false / empty / 0 result, with errno saying why.
//
// Sharing: every open holds a shared advisory lock for its life; MoveFile and DeleteFile first
// take an exclusive lock without waiting and fail, as a sharing violation would, while another
// open holds the file. A writer that opened a file that was then moved away opens the path again,
// so no append or in-place write lands in a file that has left its name; DeleteFile gives such a
// momentary holder up to a tenth of a second to let go.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/platform/result.h"

namespace platform {

// Freshness stamp of a file: never written anywhere, only compared.
struct FileStamp {
  int64_t mtime_ns = 0;
  int64_t length = -1;  // -1: no file
  uint64_t inode = 0;
  uint64_t generation = 0;  // the store's write generation of the file, where the store knows it
  bool present() const { return length >= 0; }
  bool operator==(const FileStamp&) const = default;
};

// Presence test: a regular file whose name does not begin with ".".
bool FileExists(std::string_view name);
bool FolderExists(std::string_view name);
// Length in bytes, -1 when there is no file.
int64_t FileLength(std::string_view name);
// Stamp of the file; length -1 when there is none.
FileStamp GetFileStamp(std::string_view name);
// Last-modified local date-time as "mm/dd/yyyy hh:mm:ss"; "" when there is no file.
std::string FileDateTime(std::string_view name);

// Rename that never replaces an existing file and fails while another open holds the file (errno
// EBUSY).
bool MoveFile(std::string_view from, std::string_view to);
// Puts the file `from` in the place of `to` in one atomic step, replacing it: a reader of `to` sees
// the old file or the new one, never neither. The new file takes the permission bits of the one
// it replaces. Fails, changing nothing, when `to` is read-only (EACCES) or no regular file, or
// `from` is missing; the result names `to`.
Result ReplaceFile(std::string_view from, std::string_view to);
// True when the file exists with its read-only attribute: no write permission for its owner. Such
// a file is not opened for writing, not even by root, as on Windows.
bool FileReadOnly(std::string_view name);
// Delete a file; fails while another open holds it (after a wait of at most 0.1 s; errno EBUSY).
bool DeleteFile(std::string_view name);
// Create one folder (its parent must exist); true when it exists afterwards.
bool CreateFolder(std::string_view name);
// Names (without folder) of the regular, not hidden files of a folder that match a pattern with
// "*" and "?", compared and sorted without regard to case, in Windows-1252; a host name that is
// no UTF-8 text Windows-1252 can hold is left out.
std::vector<std::string> ListFiles(std::string_view folder, std::string_view pattern);

enum class OpenMode {
  kInput,   // read line by line; fails when the file is missing
  kAppend,  // create when missing; text is written at the end when the file is closed, in one write
  kOutput,  // create or empty the file; text is written when the file is closed
  kBinary,  // read and write single bytes at a position; fails when the file is missing
};

// Opens a file and returns its file number: the lowest number from 1 that no open file of this
// program holds. 0, with errno, when the file cannot be opened.
int OpenFile(std::string_view name, OpenMode mode);
// Opens a file that this open makes, for output as kOutput: whatever stands at the name (a file
// left by a writer that died, a link, a pipe) is removed first, and the open never follows a link
// nor opens a file that another made meanwhile. For the new files that then replace another.
// 0, with errno, when it cannot be made.
int OpenNewFile(std::string_view name);
// Appends `text` to a file (created when missing) in one write under the locks of a kAppend open,
// as OpenFile, WriteText and CloseFile would, with fewer system calls. The text lands whole or
// not at all, unless a later writer appended behind a part of it; a failure says why it did not
// land.
Result AppendToFile(std::string_view name, std::string_view text);
// The number the next OpenFile would take.
int NextFreeFileNumber();
// The number an open would take while file number `taken` is open as well.
int NextFreeFileNumberBeside(int taken);
// Next line without its terminator (CR LF, or LF); a last line without terminator is read.
// false at the end of the file or on a bad number.
bool ReadLine(int number, std::string* line);
// The rest of a kInput file, appended to `content`; false when a read failed (what was read
// before stays in `content`).
bool ReadAll(int number, std::string* content);
// Queues text for an kAppend or kOutput file.
bool WriteText(int number, std::string_view text);
// Writes text to a kOutput file at once, without a copy: for large contents written whole.
Result WriteTextNow(int number, std::string_view text);
// Byte at a 0-based position of a kBinary file.
bool ReadByte(int number, int64_t position, char* byte);
bool WriteByte(int number, int64_t position, char byte);
// Up to `length` bytes from a 0-based position of a kBinary file, in one read; false on a failed
// read.
bool ReadAt(int number, int64_t position, size_t length, std::string* bytes);
// Writes the bytes at a 0-based position of a kBinary file; a failure unless all of them were
// written.
Result WriteAt(int number, int64_t position, std::string_view bytes);
// Writes what is queued and releases the number; false, with errno, when the write failed.
bool CloseFile(int number);
// Writes what is queued for a kAppend or kOutput file and waits until the file's content is on
// the disk, so that it outlives a power cut; a failure names the step that failed.
Result FlushFileToDisk(int number);
// Waits until the names in the folder of a file (one made, moved in or replaced) are on the disk;
// false when they could not be synced.
bool FlushFolderToDisk(std::string_view name);

}  // namespace platform
