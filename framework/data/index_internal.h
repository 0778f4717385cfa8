// The key index of a databank (index.cc): its bytes as they are now, where its lines and keys
// stand, the upkeep after this program's own writes, and the hold it is kept under. How it stays
// right is written in cache_internal.h. Not for use outside framework/data.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/data/databank_format.h"
#include "framework/data/scan_internal.h"
#include "framework/platform/files.h"

namespace Data::internal {

// The bytes of a databank as they are now: from its key index while that still describes the
// file (same stamp, same write generation), else read from the file and indexed. The bytes stay
// valid until the next operation of the store.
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

// The first line of a key as FindKey(bytes) finds it, through the key index when there is one.
KeySpan FindKey(const Contents& contents, std::string_view trimmed_key);

}  // namespace Data::internal
