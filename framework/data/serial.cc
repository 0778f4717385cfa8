// Serial lists: the values under prefix1, prefix2, ... of one databank, an unbroken run that ends
// before the first number without a value.
#include <errno.h>

#include <algorithm>
#include <limits>
#include <string>

#include "framework/data/cache_internal.h"
#include "framework/data/data.h"
#include "framework/data/databank_format.h"
#include "framework/data/index_internal.h"
#include "framework/data/scan_internal.h"
#include "framework/data/write_internal.h"
#include "framework/platform/files.h"

namespace Data {

using internal::State;
using internal::TrimView;

namespace {

std::string Key(const std::string& prefix, int32_t number) {
  return prefix + std::to_string(number);
}

// The first number from 1 whose member has no value, counted in the databank's bytes.
int32_t RunEnd(const internal::Contents& contents, const std::string& prefix) {
  int32_t next = 1;
  while (next < std::numeric_limits<int32_t>::max()) {
    internal::KeySpan span = internal::FindKey(contents, TrimView(Key(prefix, next)));
    if (!span.found || internal::ValueAt(contents.bytes, span).empty()) break;
    ++next;
  }
  return next;
}

// NextFreeSerial, checked against one read of the whole databank: a read that failed on the way
// would make the count stop early and a write land on a member. 0 when the two disagree or the
// databank cannot be read, with *failure saying why. Call under a WriterHold.
int32_t CheckedNextFreeSerial(const std::string& name, const std::string& prefix,
                              platform::Result* failure) {
  const std::string path = internal::ResolvePath(name);
  internal::Contents contents = internal::ReadContents(path);
  if (contents.read == internal::Read::kFailed) {
    *failure = internal::ReadFailedNow(path);
    return 0;
  }
  int32_t counted = RunEnd(contents, prefix);  // before NextFreeSerial, whose reads move on
  if (NextFreeSerial(name, prefix) == counted) return counted;
  *failure = internal::ReadFailedNow(path);
  return 0;
}

// The number of the run member that FindSerial names, 0 when its key is not prefix1 ... last.
int32_t RunNumberOfKey(const std::string& key, const std::string& prefix, int32_t last) {
  std::string_view lead = prefix;
  lead.remove_prefix(std::min(lead.find_first_not_of(' '), lead.size()));
  if (key.size() <= lead.size() ||
      !internal::EqualNoCase(std::string_view(key).substr(0, lead.size()), lead))
    return 0;
  std::string_view digits = std::string_view(key).substr(lead.size());
  if (digits.size() > 10 || digits[0] == '0') return 0;
  int64_t number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number >= 1 && number <= last ? static_cast<int32_t>(number) : 0;
}

// The key of the member of prefix1 ... last that holds the value, "" when none does. That is the
// key FindSerial answers, unless the last line holding the value lies outside the run.
std::string MemberHolding(const std::string& name, const std::string& prefix,
                          const std::string& value, int32_t last) {
  std::string key = FindSerial(name, prefix, value);
  if (RunNumberOfKey(key, prefix, last) != 0) return key;
  for (int32_t n = 1; n <= last; ++n)
    if (internal::EqualNoCase(Query(name, Key(prefix, n)), TrimView(value))) return Key(prefix, n);
  return "";
}

// Moves the value of the last member under the key of the member that goes, and removes the
// last key. When the member that goes is the last one, its own value is written back unchanged.
// Two writes: should the second fail, the first is undone, so the list is as before or as after.
// ok when the member is gone.
platform::Result FillFromLast(const std::string& name, const std::string& prefix,
                              const std::string& key, int32_t last) {
  std::string moved = Query(name, Key(prefix, last));
  const std::string path = internal::ResolvePath(name);
  // The list changed under us: better keep every entry.
  if (moved.empty()) return internal::ReadFailedNow(path);
  internal::Snapshot before = internal::TakeSnapshot(path);
  if (!before.taken) return before.failure;
  platform::Result done = internal::SetEntry(name, key, moved, false);
  if (done.ok()) done = internal::RemoveKey(name, Key(prefix, last));
  if (!done.ok()) internal::PutBack(name, path, before);
  return done;
}

}  // namespace

void AppendSerial(const std::string& name, const std::string& prefix, const std::string& value) {
  (void)AppendSerialChecked(name, prefix, value);  // Ignore error: the list stays as it was
}

platform::Result AppendSerialChecked(const std::string& name, const std::string& prefix,
                                     const std::string& value) {
  internal::Log("Database " + name + " Append serial [" + prefix + "] [" + value + "]");
  const std::string path = internal::ResolvePath(name);
  // Count and write under one hold: two programs never take the same number.
  internal::WriterHold hold(name, path);
  if (!hold.Held()) return hold.Failure();
  platform::Result failure;
  int32_t n = CheckedNextFreeSerial(name, prefix, &failure);
  if (n == 0) return failure;
  platform::Result set = SetChecked(name, Key(prefix, n), value);
  if (!set.ok()) return set;
  internal::ModuleState& s = State();
  if (s.caching_off || s.write_cache_off) return set;
  // The next free number is the first one without a value: a member that stood behind a gap
  // joins the run once the gap is filled. Counted without Query, which would log.
  internal::Contents contents = internal::ReadContents(path);
  if (contents.read != internal::Read::kDone) return set;
  internal::StoreSerialCache(name, internal::Stamp(path), prefix, RunEnd(contents, prefix));
  return set;
}

void SimpleAddSerial(const std::string& name, const std::string& prefix, const std::string& value,
                     int32_t number) {
  // Ignore error: the list stays as it was
  (void)SimpleAddSerialChecked(name, prefix, value, number);
}

platform::Result SimpleAddSerialChecked(const std::string& name, const std::string& prefix,
                                        const std::string& value, int32_t number) {
  std::string key = std::string(TrimView(prefix)) + std::to_string(number);
  const std::string path = internal::ResolvePath(name);
  int file = 0;
  platform::Result done;
  {
    internal::WriterHold hold(name, path);
    // The removal and the append: should the append fail, the removal is undone.
    internal::Snapshot before;
    if (hold.Held()) {
      before = internal::TakeSnapshot(path);
      done = before.failure;
    } else {
      done = hold.Failure();
    }
    if (done.ok()) done = internal::RemoveKey(name, key);
    // A line break or "=" in the key, or a line break in the value, would write other entries.
    if (done.ok() && (!internal::OneEntry(key, value) || TrimView(name).empty() || path.empty()))
      done = platform::Failed(platform::Step::kWrite, EINVAL, path);
    if (done.ok() && path.back() == '\\')
      done = platform::Failed(platform::Step::kWrite, EISDIR, path);
    if (done.ok()) {
      done = internal::AppendLines(path, key + format::kSeparator + value + format::kLineEnd,
                                   internal::LastLineOpen(path), &file);
      if (!done.ok()) internal::PutBack(name, path, before);
    }
  }
  internal::Log("Database " + name + " serial " + std::to_string(file) + " SimpleAddSerial [" +
                prefix + "], [" + value + "]");
  return done;
}

std::string FindSerial(const std::string& name, const std::string& prefix,
                       const std::string& value) {
  std::string result;
  const std::string path = internal::ResolvePath(name);
  internal::Contents contents = internal::ReadContents(path);
  int file = contents.file;
  std::string_view bytes = contents.bytes;
  std::string_view wanted = TrimView(value);
  std::string_view members = TrimView(prefix);
  format::LineSpan span;
  for (size_t at = 0; format::NextLine(bytes, at, &span); at = span.next) {
    std::string_view line = bytes.substr(span.begin, span.end - span.begin);
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = TrimView(line.substr(0, eq));
    if (internal::EqualNoCase(TrimView(line.substr(eq + 1)), wanted) &&
        internal::ContainsNoCase(key, members))
      result = key;  // The last matching line answers.
  }
  internal::Log("Database " + name + " serial " + std::to_string(file) + " FindSerial ==>> [" +
                result + "]");
  return result;
}

int32_t FindSerialNumber(const std::string& name, const std::string& prefix,
                         const std::string& value) {
  std::string key = FindSerial(name, prefix, value);
  if (key.size() <= prefix.size()) return 0;
  int64_t number = 0;
  for (char c : std::string_view(key).substr(prefix.size())) {
    if (c == ' ') continue;
    if (c < '0' || c > '9') break;
    number = number * 10 + (c - '0');
    if (number > std::numeric_limits<int32_t>::max()) return 0;
  }
  return static_cast<int32_t>(number);
}

void RemoveSerial(const std::string& name, const std::string& prefix, const std::string& value) {
  (void)RemoveSerialChecked(name, prefix, value);  // Ignore error: the list stays as it was
}

platform::Result RemoveSerialChecked(const std::string& name, const std::string& prefix,
                                     const std::string& value) {
  // The count, the search and the writes see one list: no other program changes it in between.
  internal::WriterHold hold(name, internal::ResolvePath(name));
  if (!hold.Held()) return hold.Failure();
  platform::Result failure;
  int32_t last = CheckedNextFreeSerial(name, prefix, &failure) - 1;
  if (last < 0) return failure;  // the databank could not be counted
  if (last == 0) return platform::Succeeded();
  // A value that no member holds leaves the list alone.
  if (last == 1) {
    if (internal::EqualNoCase(Query(name, Key(prefix, 1)), TrimView(value)))
      return internal::RemoveKey(name, Key(prefix, 1));
    return platform::Succeeded();
  }
  std::string key = MemberHolding(name, prefix, value, last);
  if (key.empty()) return platform::Succeeded();
  return FillFromLast(name, prefix, key, last);
}

void RemoveSerialNumber(const std::string& name, const std::string& prefix, int32_t number) {
  (void)RemoveSerialNumberChecked(name, prefix, number);  // Ignore error: the list stays as it was
}

platform::Result RemoveSerialNumberChecked(const std::string& name, const std::string& prefix,
                                           int32_t number) {
  internal::WriterHold hold(name, internal::ResolvePath(name));
  if (!hold.Held()) return hold.Failure();
  platform::Result failure;
  int32_t last = CheckedNextFreeSerial(name, prefix, &failure) - 1;
  if (last < 0) return failure;  // the databank could not be counted
  // Not a member: nothing to remove.
  if (number < 1 || number > last) return platform::Succeeded();
  if (number == last) return internal::RemoveKey(name, Key(prefix, last));
  return FillFromLast(name, prefix, Key(prefix, number), last);
}

void RemoveAllSerials(const std::string& name, const std::string& prefix) {
  (void)RemoveAllSerialsChecked(name, prefix);  // Ignore error: the databank stays as it was
}

platform::Result RemoveAllSerialsChecked(const std::string& name, const std::string& prefix) {
  const std::string path = internal::ResolvePath(name);
  internal::WriterHold hold(name, path);
  if (!hold.Held()) return hold.Failure();
  int serial = 0;
  int swap_serial = 0;
  std::string members(TrimView(prefix));
  // Unlike the rewrite of Set, blank lines and entries without a value stay.
  auto keep = [&members](std::string_view line) {
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return true;
    return !internal::ContainsNoCase(TrimView(line.substr(0, eq)), members);
  };
  internal::RewriteResult rewritten = internal::RewriteDatabank(
      name, path,
      [&](const internal::Contents& old) { return internal::KeptLines(old.bytes, keep); }, &serial,
      &swap_serial);
  if (rewritten.outcome == internal::Rewritten::kAbsent) {
    internal::Log("Database " + name + " serial 0 RemoveAllSerials [" + prefix +
                  "] DATABANK NOT FOUND!!");
    return platform::Succeeded();
  }
  internal::Log("Database " + name + " serial " + std::to_string(serial) + " RemoveAllSerials [" +
                prefix + "]");
  internal::Log("Swap serial " + std::to_string(swap_serial) + " RemoveAllSerials");
  return rewritten.failure;
}

}  // namespace Data
