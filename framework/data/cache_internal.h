// The module state of Data and its five caches (state.cc, cache.cc), with the stamps they are
// tied to. Not for use outside framework/data.
//
// What the store remembers, and what keeps it right
//
// Everything a program's store remembers of a databank is tied to the file's stamp
// (platform::FileStamp): its time stamp, length and inode and, while caching is on, the write
// generation of its writer lock. Every program writes a databank only under its writer lock and
// advances the write generation after the write, so a stamp taken after any program's write
// differs from every stamp taken before it, even within the time stamp's granularity.
// - The caches, three slots each, the newest answering first: the read cache holds what Query
//   answered for a resolved path and key; the write cache what Set last wrote there, so that
//   setting the same value again into an unchanged file writes nothing; the line cache what
//   QueryByLineNumber answered, the serial cache the next free number of a serial list, the count
//   cache what CountLines answered, each under the name as the caller wrote it. A slot answers only
//   while the file's stamp equals the one stored with it. That stamp is taken before the read
//   whose answer is stored (the write cache's: under the writer hold, right after the write), so a
//   change made in between leaves the slot stale instead of tying old text to the new file.
// - The key index of a databank (index_internal.h; a few at a time) holds its bytes, and, once
//   built, where each line and each key's first line stand, and a descriptor kept for in-place
//   writes and appends. It describes the file while the write generation read before the stamp
//   and the stamp itself are both unchanged; ReadContents checks them in that order.
// - The held stamp: while this program holds a databank's writer lock no other program writes it,
//   so the stamp taken once under the hold answers Stamp until this program writes or lets go.
// With caching off, nothing of this is looked up or kept: every operation reads its file.
//
// A writer keeps every reader right, its own program's and every other's, by
// - writing only under a WriterHold (write_internal.h) whose Held() is true, and reading what it
//   changes under the same hold;
// - telling the index, still under the hold, what each write did: IndexAppended, IndexInscribed or
//   IndexRewritten(Without) for a write that went as asked, IndexForget after a removal or a write
//   whose outcome is unknown. Each advances the write generation, which makes every other
//   program's index and cache slots of the file stale and forgets the held stamp; this program's
//   index follows the write instead of reading the file again;
// - storing in the write cache only a write that succeeded, with the stamp taken after it under
//   the same hold.
// Decache and ClearCaches are for a caller that knows of a change the stamp cannot show.
#pragma once
#include <array>
#include <cstdint>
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

}  // namespace Data::internal
