// Query, the read operation of the store, and NextFreeSerial, the count of a serial list.
#include <string>

#include "framework/data/cache_internal.h"
#include "framework/data/data.h"
#include "framework/data/index_internal.h"
#include "framework/data/scan_internal.h"
#include "framework/data/write_internal.h"
#include "framework/platform/files.h"

namespace Data {

using internal::State;
using internal::TrimView;

namespace {

std::string Trimmed(const std::string& text) {
  return std::string(TrimView(text));
}

}  // namespace

std::string Query(const std::string& databank, const std::string& key) {
  if (databank.empty() || key.empty()) return "";
  internal::ModuleState& s = State();
  const std::string& resolved = internal::ResolvePath(databank);
  auto not_found = [&] {
    if (s.logging_on)
      WriteDatabankLog("Database " + Trimmed(databank) + " serial " + " Query [" + Trimmed(key) +
                       "] ==>> DATABANK NOT FOUND!!");
    return std::string();
  };
  if (resolved.empty()) return not_found();
  std::string answer;
  // A databank that no cache and no index holds anything of is read at once: the read takes
  // its stamp, and a stat beforehand would tell nothing more.
  const bool stamp_first =
      s.caching_off || internal::IndexHeld(resolved) ||
      (!s.write_cache_off && internal::PathCacheMayHold(s.write_cache, resolved, key)) ||
      internal::PathCacheMayHold(s.read_cache, resolved, key);
  platform::FileStamp stamp;
  if (stamp_first) {
    stamp = internal::Stamp(resolved);
    if (!internal::Present(resolved, stamp)) return not_found();
    if (!s.caching_off && !s.write_cache_off &&
        internal::LookupPathCache(s.write_cache, resolved, stamp, key, nullptr, &answer)) {
      if (s.logging_on)
        WriteDatabankLog("Database " + Trimmed(databank) + " Query [" + Trimmed(key) +
                         "] ==>> DeCached from write cache [" + answer + "]");
      return answer;
    }
    if (!s.caching_off &&
        internal::LookupPathCache(s.read_cache, resolved, stamp, key, nullptr, &answer)) {
      if (s.logging_on)
        WriteDatabankLog("Database " + Trimmed(databank) + " Query [" + Trimmed(key) +
                         "] ==>> DeCached from read cache [" + answer + "]");
      return answer;
    }
    if (stamp.length == 0) return "";
  }

  // The path is kept: the removal below resolves names again.
  const std::string path = resolved;
  std::string_view wanted = TrimView(key);
  // A failed read answers what it found: nothing.
  internal::Contents contents =
      internal::ReadContents(path, true, stamp_first && !s.caching_off ? &stamp : nullptr, &wanted);
  if (!stamp_first) {
    if (contents.read == internal::Read::kAbsent) return not_found();
    stamp = contents.stamp;
    if (contents.read == internal::Read::kDone && contents.bytes.empty()) return "";
  }
  int file = contents.file;
  internal::KeySpan span = internal::FindKey(contents, wanted);
  bool found = span.found;
  if (found) answer = internal::ValueAt(contents.bytes, span);
  // An entry whose value is blank is no entry: it goes from the file as it is met, unless another
  // program has given it a value since the read.
  platform::FileStamp stored = stamp;
  if (found && answer.empty()) {
    internal::WriterHold hold(databank, path);
    // Without the lock the entry stays: the next Query removes it.
    internal::Contents now = internal::ReadContents(path);
    internal::KeySpan again = internal::FindKey(now, wanted);
    if (hold.Held() && again.found && internal::ValueAt(now.bytes, again).empty()) {
      RemoveEntry(databank, key);
      stored = internal::Stamp(path);
    }
  }
  // The stamp taken before reading goes with what was read: should another program change the
  // file meanwhile, the entry simply stops matching instead of tying old text to the new file.
  if (!s.caching_off && file != 0)
    internal::StorePathCache(s.read_cache, path, stored, key, answer);
  if (s.logging_on)
    WriteDatabankLog("Database " + Trimmed(databank) + " serial " + std::to_string(file) +
                     " Query [" + Trimmed(key) + "] ==>> [" + answer + "]");
  return answer;
}

int32_t NextFreeSerial(const std::string& databank, const std::string& prefix) {
  internal::ModuleState& s = State();
  platform::FileStamp stamp;
  if (!s.caching_off) {
    stamp = internal::Stamp(internal::ResolvePath(databank));
    int32_t cached = 0;
    if (internal::LookupSerialCache(databank, stamp, prefix, &cached)) return cached;
  }
  int32_t n = 0;
  do {
    ++n;
  } while (!Query(databank, prefix + std::to_string(n)).empty());
  // Stamp of the file as counted; a removal of a blank entry on the way only costs a later miss.
  if (!s.caching_off) internal::StoreSerialCache(databank, stamp, prefix, n);
  return n;
}

}  // namespace Data
