// Queue files for their one reader: taking a queue file away whole, holding it while its rest is
// put in its place, appending with the stamp the file had, and a small record rewritten in place
// for progress notes that must outlive a crash. Paths here are host paths (from HostPath), which
// a reader resolves once per wake-up instead of once per message. The sharing rules of files.h
// hold: every open here takes the same locks as OpenFile, so writers never append to a file that
// is leaving its name.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/platform/descriptor.h"
#include "framework/platform/result.h"

namespace platform {

// The host path of a file beside the file at `host_path`: same folder, named `prefix`, the
// file's own name and `suffix`, exactly as written (no search without regard to case).
std::string SiblingHostPath(const std::string& host_path, std::string_view prefix,
                            std::string_view suffix);

// The whole content of the regular file at a host path; false when it cannot be read.
bool ReadWholeHostFile(const std::string& host_path, std::string* content);
// The content of the file at a host path from byte `offset` to its end ("" past the end); false
// when it cannot be read.
bool ReadHostFileFrom(const std::string& host_path, int64_t offset, std::string* content);
// Length of the regular file at a host path; -1 when there is none.
int64_t HostFileLength(const std::string& host_path);
// Makes an empty file at a host path unless a file is there; true when one is there afterwards.
bool CreateEmptyHostFile(const std::string& host_path);
// Cuts the file at a host path to length zero, keeping the file; true when it is empty or absent.
bool EmptyHostFile(const std::string& host_path);
// Removes the file at a host path; true when it is gone afterwards.
bool RemoveHostFile(const std::string& host_path);
// Waits until the content of the file at a host path is on the disk (fsync); false when it could
// not be told so.
bool SyncHostFile(const std::string& host_path);
// Waits until the names made, moved and removed in the folder of a host path are on the disk;
// false when it could not be told so.
bool SyncFolderOfHostFile(const std::string& host_path);

enum class Take {
  kTaken,   // the file now stands under the new name, and `content` is all it holds
  kNoFile,  // there was nothing to take
  kEmpty,   // the file is empty: it stays where it is
  kHeld,    // moved, but writers held it for the whole wait: read it later with ReadTakenFile
  kFailed,  // the new name exists, or the move failed: the file stays where it is
};
// What TakeFile came to, and with kHeld or kFailed why: kMove of `from`, or for the taken file
// `to` kLock with EBUSY while writers hold it, kRead when it cannot be read; ok otherwise.
struct [[nodiscard]] TakeResult {
  Take code = Take::kFailed;
  Result result;
};
// Moves the file at `from` to the new name `to` (never replacing), then reads it once the writers
// that were appending to it are done, waiting up to `timeout_milliseconds` for them; `content`
// receives what it holds. An empty file is left in its place.
TakeResult TakeFile(const std::string& from, const std::string& to, int timeout_milliseconds,
                    std::string* content);
// The whole content of a file that TakeFile moved, once no writer holds it, waiting up to
// `timeout_milliseconds`; false when it cannot be read or stays held.
bool ReadTakenFile(const std::string& host_path, int timeout_milliseconds, std::string* content);

// A file held by its one reader: every other open of it waits until it is let go.
struct HeldFile {
  Descriptor fd;
  std::string host_path;
};
// Takes the exclusive hold of the regular file at a host path, waiting up to
// `timeout_milliseconds` for momentary holders. A failure names the path: kOpen with ENOENT when
// there is no file, kLock with EBUSY when it stays held, as a sharing violation would.
Result HoldFile(const std::string& host_path, int timeout_milliseconds, HeldFile* held);
// The whole content of a held file.
bool ReadHeldFile(const HeldFile& held, std::string* content);
// Puts `content` in the place of the held file in one step: written to `staging` (a file of that
// name left by a crash is removed first), then renamed over the held file's name. Openers that
// waited then find the new file. The hold ends either way; a failure leaves the held file as it
// was and says why: kWrite of the staging file, or kReplace of the held file (EACCES when it is
// read-only: it is not replaced, as it would not be on Windows). The replaced file's last close,
// which frees its space, waits for the next HoldFile.
Result ReplaceHeldFile(HeldFile* held, const std::string& staging, std::string_view content);
// Ends the hold without changing the file.
void LetGo(HeldFile* held);

// A file open for appending, with what it was when it was opened.
struct AppendingFile {
  Descriptor fd;
  uint64_t inode = 0;
  int64_t length_at_open = 0;
  std::string host_path;
};
// Opens the file at a host path for appending, creating it when missing if `create` is set; a
// failure (kOpen of the path) says why.
Result OpenAppending(const std::string& host_path, AppendingFile* file, bool create = true);
// Appends bytes at the end in one write; a failure (kWrite of the file) when they did not all
// arrive. An append cut short is taken back, so that the bytes land whole or not at all, unless
// another writer has appended behind them meanwhile.
Result AppendBytes(AppendingFile* file, std::string_view bytes);
// True when a failed write or create found that the file system, the user's quota or the
// file-size limit has no room: a write that may succeed once room is made.
bool NoRoom(const Result& result);
// Waits until the bytes appended, and the file's length, are on the disk (fdatasync); false, errno
// set, when it could not be told so.
bool SyncAppending(AppendingFile* file);
// Closes the file; false when the close reported a failure.
bool CloseAppending(AppendingFile* file);
// Inode and length of the regular file at a host path; false when there is none.
bool HostFileIdentity(const std::string& host_path, uint64_t* inode, int64_t* length);

// A small record rewritten in place: each record replaces the previous one with one write at the
// start of the file, so that a process killed at any moment leaves one whole record behind.
struct RecordFile {
  Descriptor fd;
};
// Opens the record file at a host path, creating it when missing (`created` tells: a new file
// holds no record).
bool OpenRecordFile(const std::string& host_path, RecordFile* file, bool* created);
// Writes `record` (one line, shorter than 4000 bytes) as the file's record.
bool WriteRecord(RecordFile* file, std::string_view record);
// Waits until the record written last is on the disk (fdatasync); false when it could not be told
// so.
bool SyncRecord(RecordFile* file);
void CloseRecordFile(RecordFile* file);
// The record in the file at a host path; "" when there is none.
std::string ReadRecord(const std::string& host_path);

// Writes `content` as the whole file at a host path, readable and writable by the user alone: a
// new file under a name beside it, renamed over the old one, so that a reader finds the old
// content or the new, never a part. A failure (kWrite of the path) says why; the old file then
// stays.
Result WritePrivateHostFile(const std::string& host_path, std::string_view content);

}  // namespace platform
