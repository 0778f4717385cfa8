// Shared by the files of module Data: the module state, the cache operations and small helpers
// on databank lines. Not for use outside framework/data.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "framework/data/data.h"
#include "framework/data/databank_format.h"
#include "framework/platform/files.h"
#include "framework/platform/host_stamp.h"
#include "framework/platform/result.h"
#include "framework/platform/text.h"

namespace Data::internal {

// One slot of the read or the write cache: texts are stored trimmed, as they are compared.
struct PathSlot {
  std::string path;
  platform::FileStamp stamp;
  std::string key;
  std::string value;
};
// One slot of the line cache.
struct LineSlot {
  std::string name;
  platform::FileStamp stamp;
  int32_t number = 0;
  LinePair pair;
};
// One slot of the serial cache.
struct SerialSlot {
  std::string name;
  platform::FileStamp stamp;
  std::string prefix;
  int32_t next = 0;
};
// One slot of the line-count cache.
struct CountSlot {
  std::string name;
  platform::FileStamp stamp;
  int32_t count = 0;
};

// Three slots and the index of the slot stored last; a store takes the next slot in turn.
template <typename Slot>
struct Cache {
  std::array<Slot, 3> slots;
  int index = 0;
};

// Everything one program run remembers; the one instance lives in state.cc.
struct ModuleState {
  std::string temp_dir;
  std::string run_path;
  bool initializing = false;
  bool logging_on = false;
  std::string memo_name;
  std::string memo_path;
  bool memo_set = false;
  std::string scratch_path;  // the answer of a resolution while caching is off
  bool caching_off = false;
  bool write_cache_off = false;
  Cache<PathSlot> read_cache;
  Cache<PathSlot> write_cache;
  Cache<LineSlot> line_cache;
  Cache<SerialSlot> serial_cache;
  Cache<CountSlot> count_cache;
};
ModuleState& State();

// Resolves a databank name like ResolveDatabankPath, without copying: the reference stays valid
// until the next resolution.
const std::string& ResolvePath(const std::string& name);

// The folder part of a databank's path as written, with its separator ("C:\\A\\", "C:/A/", "C:"
// for "C:B"; "" for a bare name), and the file name after it: every name the store derives
// beside a databank starts from this split, whichever separators the name is written with.
std::string FolderOf(std::string_view path);
std::string FileNameOf(std::string_view path);

// Presence test on a stamp: an ordinary file, not hidden (GetFileStamp already refuses folders).
bool Present(std::string_view path, const platform::FileStamp& stamp);
// The file's freshness stamp, with its write generation. While caching is on, the platform's
// memo of the path answers it (RememberedFileStamp); else the name is mapped anew.
platform::FileStamp Stamp(const std::string& path);
// The key of the databank's writer lock, from the platform's memo while caching is on.
uint64_t WriterKeyOf(const std::string& path);

// Read and write caches (cache.cc). Lookups compare the trimmed path and key; the write cache's
// lookup by Set compares the value as well (pass nullptr to leave it out).
bool LookupPathCache(const Cache<PathSlot>& cache, std::string_view path,
                     const platform::FileStamp& stamp, std::string_view key,
                     const std::string_view* value, std::string* answer);
// false when no slot of the cache is for this path and key, whatever the file's stamp.
bool PathCacheMayHold(const Cache<PathSlot>& cache, std::string_view path, std::string_view key);
void StorePathCache(Cache<PathSlot>& cache, std::string_view path, const platform::FileStamp& stamp,
                    std::string_view key, std::string_view value);
bool LookupLineCache(const std::string& name, const platform::FileStamp& stamp, int32_t number,
                     LinePair* pair);
void StoreLineCache(const std::string& name, const platform::FileStamp& stamp, int32_t number,
                    const LinePair& pair);
bool LookupSerialCache(const std::string& name, const platform::FileStamp& stamp,
                       const std::string& prefix, int32_t* next);
void StoreSerialCache(const std::string& name, const platform::FileStamp& stamp,
                      const std::string& prefix, int32_t next);
bool LookupCountCache(const std::string& name, const platform::FileStamp& stamp, int32_t* count);
void StoreCountCache(const std::string& name, const platform::FileStamp& stamp, int32_t count);

// Text helpers on databank lines (paths_log.cc).
std::string_view TrimView(std::string_view text);
// Letters compared without regard to case by the system's one capital rule (Windows-1252), other
// bytes exactly.
using platform::EqualNoCase;
bool ContainsNoCase(std::string_view haystack, std::string_view needle);
// True when the text holds a byte that would break the line structure of a databank.
bool HasLineBreak(std::string_view text);

// True when a key and a value make exactly one entry: one line, and the key ends at the "=".
bool OneEntry(std::string_view key, std::string_view value);

// The failures of the store name the databank's path, whatever file the failed step used: a write
// of the databank that failed on its way (its new file, the rename, an append) is kWrite of the
// databank, with the errno of the step.
platform::Result WriteFailed(const platform::Result& step, const std::string& path);
// kWrite of the databank with the errno that the platform call which just failed left.
platform::Result WriteFailedNow(const std::string& path);
// kRead of the databank with the errno that the read which just failed left.
platform::Result ReadFailedNow(const std::string& path);

// Set (set.cc). With exact_case, a value that differs from the stored one in letter case alone is
// written too: EnsureDatabank needs its flag to read exactly "EXISTS!". A failure when a step
// failed, so that the file does not hold what the call asked for; ok otherwise, a call that had
// nothing to write included.
platform::Result SetEntry(const std::string& databank, const std::string& key,
                          const std::string& value, bool exact_case);
// RemoveEntry, with its log line; a failure when the removal failed.
platform::Result RemoveKey(const std::string& name, const std::string& key);

// True when the file's last line lacks its terminator (its last byte is neither CR nor LF).
bool LastLineOpen(const std::string& path);
// Appends whole lines to a databank file, created when missing; with last_line_open a CR LF comes
// first, so that an entry never continues the line before it. *file (when given) receives the
// file number used, 0 when the file could not be opened or written (the lines are lost, and the
// result says why). Call under a WriterHold.
platform::Result AppendLines(const std::string& path, const std::string& lines, bool last_line_open,
                             int* file = nullptr);

// Makes a databank file that does not exist yet with the given content, written to a file of its
// own first so that it appears whole or not at all. *file (when given) receives the file number
// used, 0 on failure.
platform::Result CreateDatabankFile(const std::string& path, const std::string& content,
                                    int* file = nullptr);

// The log line of an operation, written only while logging is on.
void Log(const std::string& text);

// One writer at a time per databank, between programs: holds the databank's writer lock from
// construction to destruction. Every write of the store happens under one, and an operation that
// reads and then writes holds one across both. Holds of one databank nest within a program; an
// operation never holds two databanks at once. A databank found missing while a swap file of it
// stands in the temp dir is first recovered from that file (RecoverFromSwap). A lock that cannot
// be taken makes no hold: the operation must then write nothing and fail.
class WriterHold {
 public:
  WriterHold(const std::string& databank, const std::string& path);
  ~WriterHold();
  WriterHold(const WriterHold&) = delete;
  WriterHold& operator=(const WriterHold&) = delete;
  // True when the lock is held; false with errno set to why it could not be taken.
  [[nodiscard]] bool Held() const;
  // Why the lock could not be taken (kLock of the databank's path); ok while it is held.
  platform::Result Failure() const;

 private:
  std::string path_;
  uint64_t key_;
  int error_ = 0;
};

// A databank's content before an operation of several writes, put back should a later write fail,
// so that the operation leaves the old content or the new one. Taken and put back under a
// WriterHold.
struct Snapshot {
  bool taken = false;  // false: the file could not be read, and the operation must not start
  bool present = false;
  std::string bytes;
  platform::Result failure;  // why it could not be taken
};
Snapshot TakeSnapshot(const std::string& path);
void PutBack(const std::string& databank, const std::string& path, const Snapshot& snapshot);

// The whole content of a databank file, read through a numbered open (*file, for the log lines;
// 0 when nothing was opened). kAbsent only when no databank is there; a file that is there but
// cannot be read is kFailed, with errno saying why, so that no writer takes it for a missing one.
enum class Read { kDone, kAbsent, kFailed };
Read ReadDatabank(const std::string& path, std::string* bytes, int* file = nullptr);
// As ReadDatabank, with `stamp` the file's stamp taken before the read, its write generation
// `generation` (read by the caller before the stamp). `bytes` is overwritten: its room is reused.
// While caching is on, a name that the platform's memo reaches as written is read without
// mapping.
// With `enough`, the read of a long file may end after its first part (see ReadHostFile).
Read ReadStampedDatabank(const std::string& path, uint64_t generation, std::string* bytes,
                         int* file, platform::FileStamp* stamp,
                         const platform::EnoughTest& enough = nullptr);

// The bytes of a databank as they are now (index.cc): from its key index while that still
// describes the file (same stamp, same write generation), else read from the file and indexed.
// The bytes stay valid until the next operation of the store.
struct Index;
struct Contents {
  Read read = Read::kAbsent;
  std::string_view bytes;
  int file = 0;  // the number of the open that read the file, or the one such an open would take
  const Index* index = nullptr;
  // The file's stamp that goes with the bytes (with caching on).
  platform::FileStamp stamp;
  // Known to be tidy: every line ends with CR LF and is either without "=" or an entry whose key
  // and value are not blank. The rewrite of Set then keeps every line but the key's as it is.
  bool tidy = false;
};
// A read that is no look (`look` false: a rewrite's read of the old lines) builds no index.
// `known`: the file's stamp, taken just before by the caller. `sought`: the one key the caller
// looks for; a databank read afresh is then read only as far as the first part of the file when
// the key's line stands whole in it, and the bytes are those whole lines (not kept: the next look
// reads the whole file and indexes it at once).
Contents ReadContents(const std::string& path, bool look = true,
                      const platform::FileStamp* known = nullptr,
                      const std::string_view* sought = nullptr);
// true while this program keeps an index of the databank.
bool IndexHeld(const std::string& path);
// The number of lines, and line `number` (from 0), as NextLine splits the bytes.
size_t LineCount(const Contents& contents);
bool LineAt(const Contents& contents, size_t number, format::LineSpan* span);
// Index upkeep after this program's own writes, made under its WriterHold: every other program's
// index of the databank goes stale through the write generation; this program's follows the write.
void IndexAppended(const std::string& path, std::string_view appended);
void IndexInscribed(const std::string& path, size_t offset, std::string_view written);
// `tidy`: the writer made the content tidy.
void IndexRewritten(const std::string& path, std::string content, bool tidy = false);
// After Set's rewrite of a tidy databank that took out the key's one line [begin, next) and put
// its entry at the end: a built index is brought up to date instead of being made anew.
void IndexRewrittenWithout(const std::string& path, std::string content, size_t begin, size_t next);
// True when the contents come with a built index that knows no key on two lines.
bool KeysOnce(const Contents& contents);
// Writes bytes at an offset (the end: an append) through a descriptor that the databank's index
// keeps, while the index still describes the file: no open, no close. kNotKept when there is none
// to write through, and the caller writes by the file's name; kFailed with errno saying why. Call
// under a WriterHold.
enum class KeptWrite { kWritten, kFailed, kNotKept };
inline constexpr size_t kAtTheEnd = static_cast<size_t>(-1);
KeptWrite WriteThroughIndex(const std::string& path, size_t offset, std::string_view bytes);
// After a delete, or a write whose outcome is unknown.
void IndexForget(const std::string& path);
void ClearIndexes();
// Empty room for a rewrite's new content: the memory of the content that the last rewrite
// replaced, so that rewrite after rewrite writes into memory already in use.
std::string SpareRoom();
// The hold of a databank, for the index upkeep (hold.cc).
void NoteHold(const std::string& path, uint64_t key, bool taken);
// The stamp of the held databank once taken under the hold (Stamp keeps it), until a write.
bool HeldStamp(const std::string& path, platform::FileStamp* stamp);
void NoteHeldStamp(const std::string& path, const platform::FileStamp& stamp);

// Where the first line of a key stands in a databank's bytes.
struct KeySpan {
  bool found = false;
  size_t begin = 0;  // first byte of the line
  size_t eq = 0;     // its first "="
  size_t end = 0;    // the byte after its text, where its terminator starts
};
// The first line whose key (trimmed, without regard to case) is the trimmed key.
KeySpan FindKey(std::string_view bytes, std::string_view trimmed_key);
// The same through the key index when there is one.
KeySpan FindKey(const Contents& contents, std::string_view trimmed_key);
// The value of a line that FindKey found, trimmed.
std::string_view ValueAt(std::string_view bytes, const KeySpan& span);

// The swap-file wait of a rewrite (swap.cc): waits while a swap file stands under the databank's
// swap name, puts a stale one back in the databank's place when the databank is missing or
// removes it. false when a stale swap file could not be removed: the rewrite is then skipped.
bool WaitForSwap(const std::string& databank, const std::string& path);
// For a databank that is missing: a swap file under its name was left by a writer that died in a
// rewrite and holds the databank's only full copy; after the wait it takes the databank's place.
void RecoverFromSwap(const std::string& databank, const std::string& path);

// A rewrite of a databank (rewrite.cc): `make` turns its current bytes into the new content, which
// is written to a file of its own that then takes the databank's place in one atomic step, keeping
// its permission bits. A program killed at any moment leaves the old content or the new one.
// Call under a WriterHold. Sets the file numbers of the new file and of the read of the old one.
// kFailed comes with the failure that stopped it (kWrite of the databank, or kRead when the old
// content could not be read).
enum class Rewritten { kDone, kAbsent, kFailed };
struct RewriteResult {
  Rewritten outcome = Rewritten::kDone;
  platform::Result failure;
};
// `make` is told whether the bytes are known to be tidy; `makes_tidy`: what it makes is tidy.
// `taken_out` (Set's tidy rewrite): where make notes the one line it took out, when it knows it,
// so that the index follows the rewrite instead of being made anew; an empty range otherwise.
RewriteResult RewriteDatabank(const std::string& databank, const std::string& path,
                              const std::function<std::string(const Contents&)>& make, int* serial,
                              int* swap_serial, bool makes_tidy = false,
                              std::pair<size_t, size_t>* taken_out = nullptr);
// The lines of `bytes` that `keep` accepts, in their order, each with CR LF; with room for
// `room_after` more bytes, so that what the caller adds costs no copy.
std::string KeptLines(std::string_view bytes, const std::function<bool(std::string_view)>& keep,
                      size_t room_after = 0);
// Tidy contents without the lines of a key, with room for `room_after` more bytes: what KeptLines
// keeps of them for the rewrite of Set, found through the index or at the speed of a text search.
// Sets [*begin, *next) to the one line taken out when the index knows it was the only one.
std::string WithoutKey(const Contents& tidy, std::string_view trimmed_key, size_t room_after,
                       size_t* begin, size_t* next);

}  // namespace Data::internal
