// The five caches of the databank store: three slots each, valid while the file's freshness
// stamp is unchanged. Lookups look at the slot stored last first, so that of two slots that
// match, the newer answers.
#include <string>

#include "framework/data/cache_internal.h"
#include "framework/data/data.h"
#include "framework/data/index_internal.h"
#include "framework/data/scan_internal.h"
#include "framework/platform/remembered_names.h"
#include "framework/platform/text.h"
#include "framework/platform/writer_lock.h"

namespace Data {
namespace internal {
namespace {

// The slot indexes from the newest store backwards.
template <typename Slot>
std::array<int, 3> NewestFirst(const Cache<Slot>& cache) {
  // Worked example: with index 1 (slot 1 stored last) the order is 1, then (1+2)%3 = 0, then
  // (1+1)%3 = 2, so the slot stored longest ago is checked last.
  return {cache.index, (cache.index + 2) % 3, (cache.index + 1) % 3};
}

// Advances index before returning the slot, so index always names the slot stored last; with three
// slots this overwrites the one stored longest ago.
template <typename Slot>
Slot& NextSlot(Cache<Slot>& cache) {
  cache.index = (cache.index + 1) % 3;
  return cache.slots[cache.index];
}

// The newest slot stored for this stamp that `match` accepts; nullptr when there is none or the
// file is missing.
template <typename Slot, typename Match>
const Slot* Find(const Cache<Slot>& cache, const platform::FileStamp& stamp, Match match) {
  // A missing file gets no answer from any slot, whatever stamp the slot holds.
  if (!stamp.present()) return nullptr;
  for (int i : NewestFirst(cache)) {
    const Slot& slot = cache.slots[i];
    // The stamp is compared first, so a slot answers only for the exact file state it was stored
    // under.
    if (slot.stamp == stamp && match(slot)) return &slot;
  }
  return nullptr;
}

// Used by Decache: the stored text is trimmed and upper-cased here, but the caller must pass the
// name already trimmed and upper-cased, so " abc " matches "ABC".
bool Matches(const std::string& column, const std::string& trimmed_upper) {
  return platform::UpperCase(TrimView(column)) == trimmed_upper;
}

}  // namespace

// With caching on, a stamp already held for the path answers without asking the platform;
// otherwise the platform's remembered stamp is taken and passed to NoteHeldStamp before it is
// returned.
platform::FileStamp Stamp(const std::string& path) {
  if (State().caching_off) return platform::GetFileStamp(path);
  platform::FileStamp stamp;
  if (HeldStamp(path, &stamp)) return stamp;
  stamp = platform::RememberedFileStamp(path);
  NoteHeldStamp(path, stamp);
  return stamp;
}

uint64_t WriterKeyOf(const std::string& path) {
  if (State().caching_off) return platform::WriterKey(path);
  return platform::RememberedWriterKey(path);
}

// A path that is empty after trimming never hits; answer is written only on a hit, and value is
// trimmed before it is compared with the stored, already trimmed value.
bool LookupPathCache(const Cache<PathSlot>& cache, std::string_view path,
                     const platform::FileStamp& stamp, std::string_view key,
                     const std::string_view* value, std::string* answer) {
  path = TrimView(path);
  key = TrimView(key);
  if (path.empty()) return false;
  const PathSlot* slot = Find(cache, stamp, [&](const PathSlot& s) {
    return s.path == path && s.key == key && (value == nullptr || s.value == TrimView(*value));
  });
  if (slot != nullptr) *answer = slot->value;
  return slot != nullptr;
}

// Unlike Find, the stamp is not compared with the file's, only checked for presence, so true means
// some slot names this path and key, not that it is still valid.
bool PathCacheMayHold(const Cache<PathSlot>& cache, std::string_view path, std::string_view key) {
  path = TrimView(path);
  key = TrimView(key);
  for (const PathSlot& slot : cache.slots)
    if (slot.stamp.present() && slot.path == path && slot.key == key) return true;
  return false;
}

// Texts are trimmed as the lookups trim theirs; an older slot with the same path and key stays,
// but lookups reach the newer one first.
void StorePathCache(Cache<PathSlot>& cache, std::string_view path, const platform::FileStamp& stamp,
                    std::string_view key, std::string_view value) {
  PathSlot& slot = NextSlot(cache);
  slot.path = TrimView(path);
  slot.stamp = stamp;
  slot.key = TrimView(key);
  slot.value = TrimView(value);
}

// The name is compared as given, untrimmed and case-sensitive; pair is written only on a hit.
bool LookupLineCache(const std::string& name, const platform::FileStamp& stamp, int32_t number,
                     LinePair* pair) {
  const LineSlot* slot = Find(State().line_cache, stamp, [&](const LineSlot& s) {
    return s.number == number && s.name == name;
  });
  if (slot != nullptr) *pair = slot->pair;
  return slot != nullptr;
}

void StoreLineCache(const std::string& name, const platform::FileStamp& stamp, int32_t number,
                    const LinePair& pair) {
  LineSlot& slot = NextSlot(State().line_cache);
  slot.name = name;
  slot.stamp = stamp;
  slot.number = number;
  slot.pair = pair;
}

// A slot matches on both name and prefix, so one list can hold slots for several prefixes at once.
bool LookupSerialCache(const std::string& name, const platform::FileStamp& stamp,
                       const std::string& prefix, int32_t* next) {
  const SerialSlot* slot = Find(State().serial_cache, stamp, [&](const SerialSlot& s) {
    return s.name == name && s.prefix == prefix;
  });
  if (slot != nullptr) *next = slot->next;
  return slot != nullptr;
}

void StoreSerialCache(const std::string& name, const platform::FileStamp& stamp,
                      const std::string& prefix, int32_t next) {
  SerialSlot& slot = NextSlot(State().serial_cache);
  slot.name = name;
  slot.stamp = stamp;
  slot.prefix = prefix;
  slot.next = next;
}

bool LookupCountCache(const std::string& name, const platform::FileStamp& stamp, int32_t* count) {
  const CountSlot* slot =
      Find(State().count_cache, stamp, [&](const CountSlot& s) { return s.name == name; });
  if (slot != nullptr) *count = slot->count;
  return slot != nullptr;
}

void StoreCountCache(const std::string& name, const platform::FileStamp& stamp, int32_t count) {
  CountSlot& slot = NextSlot(State().count_cache);
  slot.name = name;
  slot.stamp = stamp;
  slot.count = count;
}

}  // namespace internal

using internal::State;

// The key indexes are cleared too; each cache gets empty slots and index 0.
void ClearCaches() {
  internal::ClearIndexes();
  internal::ModuleState& s = State();
  s.read_cache = {};
  s.write_cache = {};
  s.line_cache = {};
  s.serial_cache = {};
  s.count_cache = {};
}

// Slots are emptied in place and each cache's index is left as it was, so storing continues in the
// same turn; a line slot also goes when its pair's Key matches, and a serial slot when its prefix
// does.
void Decache(const std::string& name) {
  using internal::Matches;
  std::string n = platform::UpperCase(internal::TrimView(name));
  internal::ModuleState& s = State();
  for (internal::Cache<internal::PathSlot>* cache : {&s.read_cache, &s.write_cache})
    for (internal::PathSlot& slot : cache->slots)
      if (Matches(slot.path, n) || Matches(slot.key, n)) slot = {};
  for (internal::LineSlot& slot : s.line_cache.slots)
    if (Matches(slot.name, n) || Matches(slot.pair.Key, n)) slot = {};
  for (internal::SerialSlot& slot : s.serial_cache.slots)
    if (Matches(slot.name, n) || Matches(slot.prefix, n)) slot = {};
  for (internal::CountSlot& slot : s.count_cache.slots)
    if (Matches(slot.name, n)) slot = {};
}

// With caching off, Stamp and WriterKeyOf ask the platform anew on each call, and Stamp neither
// uses nor notes a held stamp.
void SetCachingOff(bool off) {
  State().caching_off = off;
}
void SetWriteCacheOff(bool off) {
  State().write_cache_off = off;
}

}  // namespace Data
