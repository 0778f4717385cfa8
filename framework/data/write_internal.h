// Writing databanks (hold.cc, set.cc, rewrite.cc, swap.cc): the writer hold, appends, new files,
// rewrites, snapshots and the swap-file wait. What a writer must do to keep readers right is
// written in cache_internal.h. Not for use outside framework/data.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "framework/data/index_internal.h"
#include "framework/platform/result.h"

namespace Data::internal {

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
  platform::Result taken_;  // what the take of the lock came to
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
