// The key index of a databank: its bytes and where the first line of each key stands (and, once a
// line is asked for by its number, where each line starts), kept in the program while the file's
// stamp and write generation are unchanged, and brought up to date by the program's own writes.
// It answers exactly what reading the file would.
#include <errno.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "framework/data/cache_internal.h"
#include "framework/data/databank_format.h"
#include "framework/data/index_internal.h"
#include "framework/data/scan_internal.h"
#include "framework/platform/descriptor.h"
#include "framework/platform/files.h"
#include "framework/platform/kept_files.h"
#include "framework/platform/text.h"
#include "framework/platform/writer_lock.h"

namespace Data::internal {

struct Index {
  std::string path;
  platform::FileStamp stamp;
  uint64_t writer_key = 0;
  uint64_t generation = 0;
  std::string bytes;
  bool built = false;           // starts and table made: at the second look at unchanged bytes
  bool tidy = false;            // known to be tidy (see Contents::tidy)
  int looks = 0;                // reads of the databank since it was last indexed
  size_t repeats = 0;           // lines whose key an earlier line holds, once built
  platform::Descriptor kept;    // for in-place writes and appends: opened at the first of them
  size_t lines = 0;             // as NextLine splits the bytes, once built
  std::vector<uint32_t> table;  // offset + 1 of the first line of each key; 0: free
  // Where each line starts: made when a line is first asked for by its number, then kept up.
  mutable bool starts_known = false;
  mutable std::vector<uint32_t> starts;
};

namespace {

// Few databanks are busy at once; each index costs less than one and a half times its file.
constexpr size_t kIndexes = 4;

struct Indexes {
  std::array<std::unique_ptr<Index>, kIndexes> slots;
  size_t next = 0;      // the slot a new index takes
  std::string scratch;  // bytes read while caching is off
  // The bytes of the content that the last rewrite replaced, as room for the next one's.
  std::string spare;
  std::string held_path;  // the databank under this program's writer hold
  uint64_t held_key = 0;
  int held_depth = 0;
  // Its stamp, once taken under the hold: no other writer changes the file until the hold ends,
  // and this program's own writes take it again.
  bool held_stamp_known = false;
  platform::FileStamp held_stamp;
  // The databank whose first part alone a look read, with its stamp then: the next look at the
  // same file is its second.
  std::string glanced_path;
  platform::FileStamp glanced_stamp;
};

Indexes& TheIndexes() {
  static Indexes indexes;
  return indexes;
}

uint32_t HashKey(std::string_view trimmed_key) {
  const std::array<char, 256>& upper = platform::UpperCaseTable();
  uint32_t hash = 2166136261u;
  for (char c : trimmed_key) {
    hash ^= static_cast<unsigned char>(upper[static_cast<unsigned char>(c)]);
    hash *= 16777619u;
  }
  return hash;
}

// The trimmed key of the line that starts at `offset`; false for a line without "=".
bool LineKey(const Index& index, size_t offset, std::string_view* key, format::LineSpan* span) {
  format::NextLine(index.bytes, offset, span);
  std::string_view text =
      std::string_view(index.bytes).substr(span->begin, span->end - span->begin);
  size_t eq = text.find('=');
  if (eq == std::string_view::npos) return false;
  *key = TrimView(text.substr(0, eq));
  return true;
}

// Enters the line at `offset` under its key unless an earlier line holds that key.
void Enter(Index& index, size_t offset) {
  std::string_view key;
  format::LineSpan span;
  if (!LineKey(index, offset, &key, &span) || key.empty()) return;
  uint32_t mask = static_cast<uint32_t>(index.table.size() - 1);
  for (uint32_t slot = HashKey(key) & mask;; slot = (slot + 1) & mask) {
    uint32_t held = index.table[slot];
    if (held == 0) {
      index.table[slot] = static_cast<uint32_t>(offset) + 1;
      return;
    }
    std::string_view other;
    format::LineSpan other_span;
    LineKey(index, held - 1, &other, &other_span);
    if (EqualNoCase(other, key)) {
      ++index.repeats;
      return;
    }
  }
}

// The slot where the key of the line at `offset` is entered; its home slot when it is not.
uint32_t HomeSlot(const Index& index, size_t offset) {
  std::string_view key;
  format::LineSpan span;
  LineKey(index, offset, &key, &span);
  return HashKey(key) & static_cast<uint32_t>(index.table.size() - 1);
}

// Takes the line at `offset` out of the table: the entries after it in its run move back where
// their search would otherwise stop short (deletion by backward shift). false when the line is
// not entered.
bool Remove(Index& index, size_t offset) {
  uint32_t mask = static_cast<uint32_t>(index.table.size() - 1);
  uint32_t hole = HomeSlot(index, offset);
  while (index.table[hole] != offset + 1) {
    if (index.table[hole] == 0) return false;
    hole = (hole + 1) & mask;
  }
  for (uint32_t next = (hole + 1) & mask; index.table[next] != 0; next = (next + 1) & mask) {
    uint32_t home = HomeSlot(index, index.table[next] - 1);
    // An entry stays when its home lies cyclically in (hole, next].
    bool stays = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
    if (stays) continue;
    index.table[hole] = index.table[next];
    hole = next;
  }
  index.table[hole] = 0;
  return true;
}

// Enters each line from byte `from` on.
void EnterFrom(Index& index, size_t from) {
  format::LineSpan span;
  for (size_t at = from; format::NextLine(index.bytes, at, &span); at = span.next)
    Enter(index, span.begin);
}

// Makes the table big enough for the lines (at most half full) and enters them all.
void Rehash(Index& index) {
  size_t size = 16;
  while (size < index.lines * 2) size *= 2;
  index.table.assign(size, 0);
  index.repeats = 0;
  EnterFrom(index, 0);
}

// Lines from byte `from` to the end are added to the index.
void AddLines(Index& index, size_t from) {
  format::LineSpan span;
  for (size_t at = from; format::NextLine(index.bytes, at, &span); at = span.next) {
    ++index.lines;
    if (index.starts_known) index.starts.push_back(static_cast<uint32_t>(span.begin));
  }
  if (index.table.empty() || index.table.size() < index.lines * 2) {
    Rehash(index);
  } else {
    EnterFrom(index, from);
  }
}

void Build(Index& index) {
  // The table takes the memory that the room for a rewrite held.
  std::string().swap(TheIndexes().spare);
  index.lines = 0;
  index.starts_known = false;
  std::vector<uint32_t>().swap(index.starts);
  index.table.clear();
  AddLines(index, 0);
  index.built = true;
}

// Where each line starts, made when first asked for.
const std::vector<uint32_t>& Starts(const Index& index) {
  if (!index.starts_known) {
    index.starts.clear();
    index.starts.reserve(index.lines);
    format::LineSpan span;
    for (size_t at = 0; format::NextLine(index.bytes, at, &span); at = span.next)
      index.starts.push_back(static_cast<uint32_t>(span.begin));
    index.starts_known = true;
  }
  return index.starts;
}

// Where the last line starts: after the last line end before its text; 0 for no bytes.
size_t LastLineStart(std::string_view bytes) {
  size_t text_end = bytes.size();
  if (bytes.ends_with("\r\n"))
    text_end -= 2;
  else if (bytes.ends_with('\r') || bytes.ends_with('\n'))
    text_end -= 1;
  size_t end = bytes.substr(0, text_end).find_last_of("\r\n");
  return end == std::string_view::npos ? 0 : end + 1;
}

// A line as a tidy databank holds it: with "=", a key and a value that are not blank, and CR LF.
bool TidyLine(std::string_view bytes, size_t begin) {
  format::LineSpan span;
  if (!format::NextLine(bytes, begin, &span) || span.next != span.end + 2) return false;
  std::string_view text = bytes.substr(span.begin, span.end - span.begin);
  size_t eq = text.find('=');
  return eq != std::string_view::npos && !TrimView(text.substr(0, eq)).empty() &&
         !TrimView(text.substr(eq + 1)).empty();
}

bool Indexable(size_t bytes) {
  return bytes < std::numeric_limits<uint32_t>::max();
}

Index* Find(const std::string& path) {
  for (auto& slot : TheIndexes().slots)
    if (slot && slot->path == path) return slot.get();
  return nullptr;
}

void Drop(const std::string& path) {
  for (auto& slot : TheIndexes().slots)
    if (slot && slot->path == path) slot.reset();
}

// The writer key of a databank: the one of this program's hold when it holds the databank.
uint64_t KeyOf(const std::string& path) {
  Indexes& all = TheIndexes();
  if (all.held_key != 0 && all.held_path == path) return all.held_key;
  return WriterKeyOf(path);
}

// After a write of the program's own: the generation moves on for every other program, and the
// index (already brought up to date by the caller) takes the file's new stamp.
void Wrote(const std::string& path, Index* index) {
  uint64_t key = index != nullptr ? index->writer_key : KeyOf(path);
  platform::NoteWrite(key);
  Indexes& all = TheIndexes();
  if (all.held_depth > 0 && all.held_path == path) all.held_stamp_known = false;
  if (index == nullptr) return;
  index->stamp = Stamp(path);
  index->generation = platform::WriteGeneration(key);
  if (!index->stamp.present() || static_cast<size_t>(index->stamp.length) != index->bytes.size())
    Drop(path);  // another hand changed the file as well: read it afresh next time
}

}  // namespace

bool IndexHeld(const std::string& path) {
  return Find(path) != nullptr;
}

Contents ReadContents(const std::string& path, bool look, const platform::FileStamp* known,
                      const std::string_view* sought) {
  Contents contents;
  Indexes& all = TheIndexes();
  if (State().caching_off) {
    contents.read = ReadDatabank(path, &all.scratch, &contents.file);
    contents.bytes = all.scratch;
    return contents;
  }
  Index* index = Find(path);
  if (index != nullptr) {
    // The generation first: a write after it shows at the next look, whatever the stamp says.
    uint64_t generation = platform::WriteGeneration(index->writer_key);
    if (generation == index->generation &&
        (known != nullptr ? *known : Stamp(path)) == index->stamp) {
      // A databank looked at once is only read; one looked at again is worth its index.
      if (look && !index->built && ++index->looks >= 2) Build(*index);
      contents.read = Read::kDone;
      contents.bytes = index->bytes;
      contents.stamp = index->stamp;
      contents.tidy = index->tidy;
      if (index->built) contents.index = index;
      contents.file = platform::NextFreeFileNumber();  // the number a read would have shown
      return contents;
    }
  }
  auto fresh = std::make_unique<Index>();
  if (index != nullptr) {
    // The stale bytes' room takes the new ones: a changed databank is read without new memory.
    fresh->bytes = std::move(index->bytes);
    Drop(path);
  }
  fresh->path = path;
  fresh->writer_key = KeyOf(path);
  fresh->generation = platform::WriteGeneration(fresh->writer_key);
  // The first part answers when the key's line stands whole in it: the bytes to its last line end.
  size_t whole_lines = 0;
  platform::EnoughTest enough;
  if (sought != nullptr)
    enough = [&](std::string_view first) {
      size_t end = first.find_last_of("\r\n");
      if (end == std::string_view::npos || !FindKey(first.substr(0, end + 1), *sought).found)
        return false;
      whole_lines = end + 1;
      return true;
    };
  contents.read = ReadStampedDatabank(path, fresh->generation, &fresh->bytes, &contents.file,
                                      &fresh->stamp, enough);
  contents.stamp = fresh->stamp;
  if (contents.read != Read::kDone || !Indexable(fresh->bytes.size()) ||
      static_cast<size_t>(fresh->stamp.length) != fresh->bytes.size()) {
    // Changed while read, not to be indexed, or read in part: answered from what was read, not
    // kept.
    all.scratch = std::move(fresh->bytes);
    contents.bytes = all.scratch;
    if (whole_lines != 0) {
      contents.bytes = contents.bytes.substr(0, whole_lines);
      all.glanced_path = path;
      all.glanced_stamp = fresh->stamp;
    }
    return contents;
  }
  // A look after a look at the first part alone of the same file is the second.
  const bool glanced = all.glanced_path == path && all.glanced_stamp == fresh->stamp;
  all.glanced_path.clear();
  std::unique_ptr<Index>& slot = all.slots[all.next];
  all.next = (all.next + 1) % kIndexes;
  slot = std::move(fresh);
  slot->looks = glanced ? 2 : 1;
  if (look && glanced) Build(*slot);
  contents.bytes = slot->bytes;
  if (slot->built) contents.index = slot.get();
  return contents;
}

KeySpan FindKey(const Contents& contents, std::string_view trimmed_key) {
  if (contents.index == nullptr) return FindKey(contents.bytes, trimmed_key);
  const Index& index = *contents.index;
  KeySpan found;
  uint32_t mask = static_cast<uint32_t>(index.table.size() - 1);
  for (uint32_t slot = HashKey(trimmed_key) & mask; index.table[slot] != 0;
       slot = (slot + 1) & mask) {
    std::string_view key;
    format::LineSpan span;
    LineKey(index, index.table[slot] - 1, &key, &span);
    if (!EqualNoCase(key, trimmed_key)) continue;
    found.found = true;
    found.begin = span.begin;
    found.eq = span.begin + std::string_view(index.bytes).substr(span.begin).find('=');
    found.end = span.end;
    break;
  }
  return found;
}

size_t LineCount(const Contents& contents) {
  if (contents.index != nullptr) return contents.index->lines;
  size_t lines = 0;
  format::LineSpan span;
  for (size_t at = 0; format::NextLine(contents.bytes, at, &span); at = span.next) ++lines;
  return lines;
}

bool LineAt(const Contents& contents, size_t number, format::LineSpan* span) {
  if (contents.index == nullptr) {
    size_t at = 0;
    for (size_t n = 0; format::NextLine(contents.bytes, at, span); ++n, at = span->next)
      if (n == number) return true;
    return false;
  }
  const std::vector<uint32_t>& starts = Starts(*contents.index);
  if (number >= starts.size()) return false;
  return format::NextLine(contents.bytes, starts[number], span);
}

void NoteHold(const std::string& path, uint64_t key, bool taken) {
  Indexes& all = TheIndexes();
  if (taken) {
    if (all.held_depth++ == 0) {
      all.held_path = path;
      all.held_key = key;
      all.held_stamp_known = false;
    }
  } else if (--all.held_depth == 0) {
    all.held_path.clear();
    all.held_key = 0;
    all.held_stamp_known = false;
  }
}

bool HeldStamp(const std::string& path, platform::FileStamp* stamp) {
  Indexes& all = TheIndexes();
  if (all.held_depth == 0 || !all.held_stamp_known || all.held_path != path) return false;
  *stamp = all.held_stamp;
  return true;
}

void NoteHeldStamp(const std::string& path, const platform::FileStamp& stamp) {
  Indexes& all = TheIndexes();
  if (all.held_depth == 0 || all.held_path != path || all.held_key == 0) return;
  all.held_stamp = stamp;
  all.held_stamp_known = true;
}

void IndexAppended(const std::string& path, std::string_view appended) {
  Index* index = Find(path);
  if (index != nullptr && Indexable(index->bytes.size() + appended.size())) {
    // The last line is read again: the appended bytes may end it.
    size_t from = LastLineStart(index->bytes);
    if (index->built && !index->bytes.empty()) {
      --index->lines;
      if (index->starts_known) index->starts.pop_back();
    }
    // Tidy bytes end with a whole line, so the appended lines stand on their own.
    for (size_t at = index->bytes.size();
         index->tidy && at < index->bytes.size() + appended.size();) {
      std::string_view added = appended.substr(at - index->bytes.size());
      format::LineSpan span;
      format::NextLine(added, 0, &span);
      index->tidy = TidyLine(added, 0);
      at += span.next;
    }
    index->bytes.append(appended);
    if (index->built) AddLines(*index, from);
  } else {
    Drop(path);
    index = nullptr;
  }
  Wrote(path, index);
}

void IndexInscribed(const std::string& path, size_t offset, std::string_view written) {
  Index* index = Find(path);
  if (index != nullptr && offset + written.size() <= index->bytes.size()) {
    index->bytes.replace(offset, written.size(), written);
    if (index->tidy) {
      // Bytes written within one line leave the others as they were.
      size_t begin = index->bytes.find_last_of("\r\n", offset == 0 ? 0 : offset - 1);
      begin = offset == 0 || begin == std::string::npos ? 0 : begin + 1;
      index->tidy =
          written.find_first_of("\r\n") == std::string_view::npos && TidyLine(index->bytes, begin);
    }
  } else {
    Drop(path);
    index = nullptr;
  }
  Wrote(path, index);
}

bool KeysOnce(const Contents& contents) {
  return contents.index != nullptr && contents.index->repeats == 0;
}

void IndexRewrittenWithout(const std::string& path, std::string content, size_t begin,
                           size_t next) {
  Indexes& all = TheIndexes();
  Index* index = Find(path);
  // The line taken out must be the entered line of its key: else the index is made anew.
  if (index == nullptr || !index->built || index->repeats != 0 || !Indexable(content.size()) ||
      !Remove(*index, begin)) {
    IndexRewritten(path, std::move(content), true);
    return;
  }
  // The kept descriptor holds the replaced file: the next in-place write opens the new one.
  index->kept = platform::Descriptor();
  const uint32_t length = static_cast<uint32_t>(next - begin);
  // The lines after it move back by its length. The table's size is a power of two from 16: in
  // fixed steps of 16, which the compiler turns into vector instructions.
  const uint32_t taken_entry = static_cast<uint32_t>(begin) + 1;
  uint32_t* table = index->table.data();
  for (size_t at = 0; at < index->table.size(); at += 16)
    for (size_t i = 0; i < 16; ++i) table[at + i] -= table[at + i] > taken_entry ? length : 0;
  --index->lines;
  if (index->starts_known) {
    auto line = std::lower_bound(index->starts.begin(), index->starts.end(), begin);
    for (auto later = line + 1; later != index->starts.end(); ++later) *later -= length;
    index->starts.erase(line);
  }
  const size_t kept = index->bytes.size() - length;
  if (index->bytes.capacity() > all.spare.capacity()) all.spare = std::move(index->bytes);
  index->bytes = std::move(content);
  AddLines(*index, kept);  // the new entry, when there is one
  index->tidy = true;
  Wrote(path, index);
}

void IndexRewritten(const std::string& path, std::string content, bool tidy) {
  Indexes& all = TheIndexes();
  Index* old = Find(path);
  // The count of looks goes on: an index that later rewrites keep up to date is worth building.
  const int looks = old != nullptr ? old->looks : 0;
  if (old != nullptr && old->bytes.capacity() > all.spare.capacity())
    all.spare = std::move(old->bytes);
  Drop(path);
  Index* index = nullptr;
  if (!State().caching_off && Indexable(content.size())) {
    auto fresh = std::make_unique<Index>();
    fresh->path = path;
    fresh->writer_key = KeyOf(path);
    fresh->bytes = std::move(content);
    fresh->tidy = tidy;
    fresh->looks = looks;
    std::unique_ptr<Index>& slot = all.slots[all.next];
    all.next = (all.next + 1) % kIndexes;
    slot = std::move(fresh);
    index = slot.get();
  }
  Wrote(path, index);
}

KeptWrite WriteThroughIndex(const std::string& path, size_t offset, std::string_view bytes) {
  Index* index = Find(path);
  if (index != nullptr && offset == kAtTheEnd) offset = index->bytes.size();
  if (index == nullptr || offset > index->bytes.size() || !(Stamp(path) == index->stamp))
    return KeptWrite::kNotKept;
  if (!index->kept.IsOpen()) index->kept = platform::OpenKeptFile(path, index->stamp);
  if (!index->kept.IsOpen()) return KeptWrite::kNotKept;
  if (platform::WriteKept(index->kept, static_cast<int64_t>(offset), bytes))
    return KeptWrite::kWritten;
  // An append that failed part way is taken back, so that it lands whole or not at all.
  const int error = errno;  // why the write failed, for the caller
  if (offset == index->bytes.size())
    platform::TruncateKept(index->kept, static_cast<int64_t>(offset));  // Ignore error
  errno = error;
  return KeptWrite::kFailed;
}

void IndexForget(const std::string& path) {
  Drop(path);
  Wrote(path, nullptr);
}

void ClearIndexes() {
  for (auto& slot : TheIndexes().slots) slot.reset();
  TheIndexes().glanced_path.clear();
  std::string().swap(TheIndexes().spare);
}

std::string SpareRoom() {
  std::string room = std::move(TheIndexes().spare);
  room.clear();
  return room;
}

}  // namespace Data::internal
