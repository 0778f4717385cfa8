// Shared by the files of module Data: the module state, the cache operations and small helpers
// on databank lines. Not for use outside framework/data.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "framework/data/data.h"
#include "framework/platform/files.h"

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

// A databank path and the host path that it maps to as written ("" when it maps otherwise).
struct HostSlot {
  std::string path;
  std::string host;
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
  std::array<HostSlot, 4> hosts;
  int host_index = 0;
};
ModuleState& State();

// Resolves a databank name like ResolveDatabankPath, without copying: the reference stays valid
// until the next resolution.
const std::string& ResolvePath(const std::string& name);

// Presence test on a stamp: an ordinary file, not hidden (GetFileStamp already refuses folders).
bool Present(std::string_view path, const platform::FileStamp& stamp);
// The file's freshness stamp. A path asked about often is stat()ed by its remembered host path
// while that file is there; everything else goes through the platform's name mapping.
platform::FileStamp Stamp(const std::string& path);

// Read and write caches (cache.cc). Lookups compare the trimmed path and key; the write cache's
// lookup by Set compares the value as well (pass nullptr to leave it out).
bool LookupPathCache(const Cache<PathSlot>& cache, std::string_view path,
                     const platform::FileStamp& stamp, std::string_view key,
                     const std::string_view* value, std::string* answer);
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
// Letters compared without regard to case (ASCII), other bytes exactly.
bool EqualNoCase(std::string_view a, std::string_view b);
bool ContainsNoCase(std::string_view haystack, std::string_view needle);
// The key of a line with "=" (trimmed), compared with a trimmed key without regard to case.
bool LineHasKey(std::string_view line, std::string_view trimmed_key);
// True when the text holds a byte that would break the line structure of a databank.
bool HasLineBreak(std::string_view text);

// True when a key and a value make exactly one entry: one line, and the key ends at the "=".
bool OneEntry(std::string_view key, std::string_view value);

// Set (set.cc). With exact_case, a value that differs from the stored one in letter case alone is
// written too: EnsureDatabank needs its flag to read exactly "EXISTS!".
void SetEntry(const std::string& databank, const std::string& key, const std::string& value,
              bool exact_case);

// True when the file's last byte is no line feed: its last line lacks its terminator.
bool LastLineOpen(const std::string& path);
// Appends whole lines to a databank file, created when missing; with last_line_open a CR LF comes
// first, so that an entry never continues the line before it. Returns the file number used, 0
// when the file could not be opened (the lines are lost).
int AppendLines(const std::string& path, const std::string& lines, bool last_line_open);

// The log line of an operation, written only while logging is on.
void Log(const std::string& text);

// Moves a databank onto its swap file for a rewrite (swap.cc). Waits for a swap file in place
// and retries a move that fails; returns kMoved with *swap set, kAbsent when there is no databank
// file to move, kGaveUp when the move kept failing for the whole wait.
enum class SwapMove { kMoved, kAbsent, kGaveUp };
SwapMove MoveToSwap(const std::string& databank, const std::string& path, std::string* swap);

// Writes a new databank at path from the lines of the swap file that `keep` accepts, followed by
// `tail`, then deletes the swap file. When the new databank cannot be written, the previous one
// is put back. Sets the two file numbers for the log.
void CopyFromSwap(const std::string& path, const std::string& swap,
                  const std::function<bool(std::string_view)>& keep, const std::string& tail,
                  int* serial, int* swap_serial);

}  // namespace Data::internal
