// Set, the write operation of the store: append a new key, write a changed value in place when it
// fits, and rewrite the databank through its swap file otherwise (the standard method).
#include <errno.h>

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

// What the scan found out about the key's first line.
struct KeyLine {
  platform::Result failure;  // the databank is there but could not be read
  bool found = false;
  bool equal = false;         // that line holds the value already, letter case aside
  int64_t start = 0;          // byte offset of the line, from 0
  std::string line;           // the line as stored, without its terminator
  int64_t eq_column = 0;      // column of its first "=", from 1
  bool unterminated = false;  // not found, and the file's last line lacks its terminator
};

KeyLine Scan(const std::string& path, std::string_view key, std::string_view value,
             bool exact_case) {
  KeyLine result;
  internal::Contents contents = internal::ReadContents(path);
  std::string_view bytes = contents.bytes;
  if (contents.read == internal::Read::kFailed) result.failure = internal::ReadFailedNow(path);
  if (contents.read != internal::Read::kDone) return result;
  internal::KeySpan span = internal::FindKey(contents, key);
  if (!span.found) {
    char last = bytes.empty() ? '\n' : bytes.back();
    result.unterminated = last != '\n' && last != '\r';
    return result;
  }
  result.found = true;
  std::string_view stored = internal::ValueAt(bytes, span);
  result.equal = exact_case ? stored == value : internal::EqualNoCase(stored, value);
  result.start = static_cast<int64_t>(span.begin);
  result.eq_column = static_cast<int64_t>(span.eq - span.begin) + 1;
  result.line = std::string(bytes.substr(span.begin, span.end - span.begin));
  return result;
}

// Writes the padded value over the room of the key's line: the bytes from the first to the last
// that differ, in one write. Counts the bytes that differ; a failure when the write failed.
platform::Result Inscribe(const std::string& path, const KeyLine& key_line,
                          const std::string& padded, int64_t* inscribed) {
  std::string_view room = std::string_view(key_line.line).substr(key_line.eq_column);
  size_t first = 0;
  while (first < padded.size() && padded[first] == room[first]) ++first;
  if (first == padded.size()) return platform::Succeeded();
  size_t last = padded.size() - 1;
  while (padded[last] == room[last]) --last;
  int64_t at = key_line.start + key_line.eq_column + static_cast<int64_t>(first);
  std::string_view changed = std::string_view(padded).substr(first, last - first + 1);
  platform::Result written = platform::Succeeded();
  internal::KeptWrite kept = internal::WriteThroughIndex(path, static_cast<size_t>(at), changed);
  if (kept == internal::KeptWrite::kNotKept) {
    int file = platform::OpenFile(path, platform::OpenMode::kBinary);
    if (file == 0) return internal::WriteFailedNow(path);
    written = internal::WriteFailed(platform::WriteAt(file, at, changed), path);
    if (!platform::CloseFile(file) && written.ok()) written = internal::WriteFailedNow(path);
  } else if (kept == internal::KeptWrite::kFailed) {
    written = internal::WriteFailedNow(path);
  }
  if (written.ok()) {
    for (size_t i = first; i <= last; ++i)
      if (padded[i] != room[i]) ++*inscribed;
    internal::IndexInscribed(path, static_cast<size_t>(at), changed);
  } else {
    internal::IndexForget(path);
  }
  return written;
}

// A line that a rewrite keeps: not blank, a key before its "=", a value after it, another key.
bool KeptByRewrite(std::string_view line, std::string_view key) {
  if (TrimView(line).empty()) return false;
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return true;
  std::string_view line_key = TrimView(line.substr(0, eq));
  if (line_key.empty()) return false;
  if (internal::EqualNoCase(line_key, key)) return false;
  return !TrimView(line.substr(eq + 1)).empty();
}

// The path of the databank that a Set of the entry writes; "" when the store refuses the entry:
// no databank or key, a line break, an "=" in the key, or a name that is a folder's. *refusal
// (when given) then says why.
std::string AcceptedPath(const std::string& databank, const std::string& key,
                         const std::string& value, platform::Result* refusal = nullptr) {
  platform::Result why = platform::Succeeded();
  std::string path;
  if (TrimView(databank).empty()) {
    why = platform::Failed(platform::Step::kWrite, EINVAL, databank);
  } else {
    path = internal::ResolvePath(databank);
    if (TrimView(key).empty() || !internal::OneEntry(key, value)) {
      why = platform::Failed(platform::Step::kWrite, EINVAL, path);
    } else if (!path.empty() && path.back() == '\\') {
      why = platform::Failed(platform::Step::kWrite, EISDIR, path);
    }
  }
  if (why.ok()) return path;
  if (refusal != nullptr) *refusal = why;
  return "";
}

}  // namespace

namespace internal {

bool LastLineOpen(const std::string& path) {
  int64_t length = platform::FileLength(path);
  if (length <= 0) return false;
  int file = platform::OpenFile(path, platform::OpenMode::kBinary);
  if (file == 0) return false;
  std::string last;
  platform::ReadAt(file, length - 1, 1, &last);  // Ignore error: counts as terminated
  platform::CloseFile(file);
  return !last.empty() && last[0] != '\n' && last[0] != '\r';
}

platform::Result AppendLines(const std::string& path, const std::string& lines, bool last_line_open,
                             int* file) {
  int number = 0;
  if (file == nullptr) file = &number;
  *file = 0;
  const std::string text = last_line_open ? format::kLineEnd + lines : lines;
  KeptWrite kept = WriteThroughIndex(path, kAtTheEnd, text);
  if (kept != KeptWrite::kNotKept) {
    if (kept == KeptWrite::kFailed) {
      platform::Result failure = WriteFailedNow(path);
      IndexForget(path);
      return failure;
    }
    IndexAppended(path, text);
    *file = platform::NextFreeFileNumber();  // the number an open would have shown
    return platform::Succeeded();
  }
  // A new databank appears whole or not at all.
  if (!platform::FileExists(path)) return CreateDatabankFile(path, lines, file);
  const int opened = platform::OpenFile(path, platform::OpenMode::kAppend);
  if (opened == 0) return WriteFailedNow(path);  // The lines are lost.
  platform::Result written = platform::Succeeded();
  if (!platform::WriteText(opened, text)) written = WriteFailedNow(path);
  if (!platform::CloseFile(opened) && written.ok()) written = WriteFailedNow(path);
  if (!written.ok()) {
    IndexForget(path);
    return written;
  }
  IndexAppended(path, text);
  *file = opened;
  return written;
}

// The rewrite of the standard method: the databank without any line of the key, and the new
// entry at its end. Sets the two file numbers for the log; a failure when the write failed.
platform::Result Rewrite(const std::string& databank, const std::string& path, std::string_view key,
                         std::string_view value, int* serial, int* swap_serial) {
  std::string entry;
  if (!value.empty())
    entry = std::string(key) + format::kSeparator + std::string(value) + format::kLineEnd;
  auto keep = [key](std::string_view line) { return KeptByRewrite(line, key); };
  // What it writes is tidy: KeptLines keeps no blank line nor entry and ends every line with
  // CR LF, and the entry has a key and a value.
  std::pair<size_t, size_t> taken_out;
  internal::RewriteResult rewritten = RewriteDatabank(
      databank, path,
      [&](const Contents& old) {
        std::string content =
            old.tidy ? WithoutKey(old, key, entry.size(), &taken_out.first, &taken_out.second)
                     : KeptLines(old.bytes, keep, entry.size());
        content += entry;
        return content;
      },
      serial, swap_serial, true, &taken_out);
  if (rewritten.outcome == Rewritten::kAbsent)
    return entry.empty() ? platform::Succeeded() : AppendLines(path, entry, false);
  return rewritten.failure;
}

bool OneEntry(std::string_view key, std::string_view value) {
  return key.find('=') == std::string_view::npos && !HasLineBreak(key) && !HasLineBreak(value);
}

platform::Result SetEntry(const std::string& databank, const std::string& key,
                          const std::string& value, bool exact_case) {
  std::string_view trimmed_key = TrimView(key);
  std::string_view trimmed_value = TrimView(value);
  const std::string path = AcceptedPath(databank, key, value);
  if (path.empty()) return platform::Succeeded();
  internal::ModuleState& s = State();
  const bool write_cache = !s.caching_off && !s.write_cache_off;

  std::string methods;
  std::string written = value;
  int serial = 0;
  int swap_serial = 0;
  int64_t inscribed = 0;
  bool standard = false;
  platform::Result done = platform::Succeeded();
  if (!trimmed_value.empty() && write_cache) {
    platform::FileStamp stamp = internal::Stamp(path);
    std::string cached;
    if (internal::Present(path, stamp) &&
        internal::LookupPathCache(s.write_cache, path, stamp, key, &trimmed_value, &cached)) {
      if (s.logging_on)
        WriteDatabankLog("Database " + std::string(TrimView(path)) + " Set [" +
                         std::string(trimmed_key) + "] ==>> DeCached from write cache [" + cached +
                         "] value already recorded");
      return platform::Succeeded();
    }
  }
  platform::FileStamp stamp;
  {
    // The scan and the write see one file: no other writer changes it in between.
    WriterHold hold(databank, path);
    if (!hold.Held()) {
      done = hold.Failure();  // Nothing is written without the lock.
    } else if (trimmed_value.empty()) {
      methods += "Removing. ";
      written.clear();
      standard = true;
    } else {
      KeyLine key_line = Scan(path, trimmed_key, trimmed_value, exact_case);
      int64_t room = static_cast<int64_t>(key_line.line.size()) - key_line.eq_column;
      if (!key_line.failure.ok()) {
        done = key_line.failure;  // Nothing is written into a file that could not be read.
      } else if (key_line.found && key_line.equal) {
        methods = " Value already recorded. Aborting write.";
      } else if (!key_line.found) {
        methods += "Appending. ";
        done = AppendLines(path, key + format::kSeparator + value + format::kLineEnd,
                           key_line.unterminated);
      } else if (static_cast<int64_t>(value.size()) > room) {
        methods += "Overwriting existant. ";
        standard = true;
      } else {
        methods += "Overwriting existant. Inscribing. ";
        if (static_cast<int64_t>(value.size()) < room) {
          written.append(static_cast<size_t>(room) - value.size(), ' ');
          methods += "String enlarged (to " + std::to_string(room) + " bytes). ";
        }
        done = Inscribe(path, key_line, written, &inscribed);
      }
    }
    if (standard) {
      methods += "Doesn't fit in or is empty (using standard method). ";
      if (!trimmed_value.empty()) written = std::string(trimmed_value);
      done = Rewrite(databank, path, trimmed_key, trimmed_value, &serial, &swap_serial);
    }
    // The stamp goes with this write, before another writer can change the file.
    if (write_cache) stamp = Stamp(path);
  }

  // A write that failed is not remembered: the same Set again must try again.
  if (write_cache && done.ok()) StorePathCache(s.write_cache, path, stamp, key, written);
  if (s.logging_on) {
    WriteDatabankLog("Database " + databank + " serial " + std::to_string(serial) + " Set [" + key +
                     "], [" + written + "]");
    WriteDatabankLog(" Methods: " + methods);
    WriteDatabankLog(" Swap serial " + std::to_string(swap_serial) + " Set");
    WriteDatabankLog(" Bytes inscribed " + std::to_string(inscribed));
  }
  return done;
}

}  // namespace internal

void Set(const std::string& databank, const std::string& key, const std::string& value) {
  (void)internal::SetEntry(databank, key, value, false);  // Ignore error: Set reports nothing
}

platform::Result SetChecked(const std::string& databank, const std::string& key,
                            const std::string& value) {
  // An entry the store refuses is not set.
  platform::Result refusal;
  if (AcceptedPath(databank, key, value, &refusal).empty()) return refusal;
  return internal::SetEntry(databank, key, value, false);
}

}  // namespace Data
