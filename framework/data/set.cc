// Set, the write operation of the store: append a new key, write a changed value in place when it
// fits, and rewrite the databank through its swap file otherwise (the standard method).
#include <string>

#include "framework/data/data.h"
#include "framework/data/data_internal.h"
#include "framework/data/databank_format.h"
#include "framework/platform/files.h"

namespace Data {

using internal::State;
using internal::TrimView;

namespace {

// What the scan found out about the key's first line.
struct KeyLine {
  bool found = false;
  bool equal = false;         // that line holds the value already, letter case aside
  int64_t start = 1;          // byte position of the line, from 1
  std::string line;           // the line as read, without its terminator
  int64_t eq_column = 0;      // column of its first "=", from 1
  bool unterminated = false;  // not found, and the file's last line lacks its CR LF
  platform::FileStamp stamp;  // the file as scanned
};

KeyLine Scan(const std::string& path, std::string_view key, std::string_view value,
             bool exact_case) {
  KeyLine result;
  result.stamp = internal::Stamp(path);
  if (!internal::Present(path, result.stamp)) return result;
  int file = platform::OpenFile(path, platform::OpenMode::kInput);
  if (file == 0) return result;
  int64_t position = 1;
  std::string line;
  while (platform::ReadLine(file, &line)) {
    if (internal::LineHasKey(line, key)) {
      size_t eq = line.find('=');
      result.found = true;
      std::string_view stored = TrimView(std::string_view(line).substr(eq + 1));
      result.equal = exact_case ? stored == value : internal::EqualNoCase(stored, value);
      result.start = position;
      result.eq_column = static_cast<int64_t>(eq) + 1;
      result.line = std::move(line);
      break;
    }
    position += static_cast<int64_t>(line.size()) + 2;
  }
  platform::CloseFile(file);
  // Lines are counted with CR LF each; a sum that falls short of the length means a last line
  // without its terminator (or bare LF line ends), which the append must not continue.
  if (!result.found && position - 1 != result.stamp.length)
    result.unterminated = internal::LastLineOpen(path);
  return result;
}

// Writes the padded value over the room of the key's line, byte by byte where bytes differ.
// Returns false, writing nothing, when the file is no longer laid out as scanned.
bool Inscribe(const std::string& path, const KeyLine& key_line, const std::string& padded,
              int64_t* inscribed) {
  int file = platform::OpenFile(path, platform::OpenMode::kBinary);
  if (file == 0) return false;
  // While the file is open no rewrite can move it away; check that it is the file scanned and
  // that the line stands where the scan counted it.
  int64_t base = key_line.start - 1;
  int64_t length = static_cast<int64_t>(key_line.line.size());
  char first = 0, eq = 0, after = '\r';
  bool laid_out = internal::Stamp(path).inode == key_line.stamp.inode &&
                  platform::ReadByte(file, base, &first) && first == key_line.line[0] &&
                  platform::ReadByte(file, base + key_line.eq_column - 1, &eq) && eq == '=';
  if (laid_out && platform::ReadByte(file, base + length, &after))
    laid_out = after == '\r' || after == '\n';
  if (laid_out) {
    // Over the room, each byte that differs from the padded value is written and counted.
    for (int64_t i = 0; i < static_cast<int64_t>(padded.size()); ++i) {
      int64_t position = base + key_line.eq_column + i;
      char want = padded[static_cast<size_t>(i)];
      char old = 0;
      if (!platform::ReadByte(file, position, &old)) continue;  // Ignore error: past the end
      if (old != want && platform::WriteByte(file, position, want)) ++*inscribed;
    }
  }
  platform::CloseFile(file);
  return laid_out;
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

}  // namespace

namespace internal {

bool LastLineOpen(const std::string& path) {
  int64_t length = platform::FileLength(path);
  if (length <= 0) return false;
  int file = platform::OpenFile(path, platform::OpenMode::kBinary);
  if (file == 0) return false;
  char last = '\n';
  platform::ReadByte(file, length - 1, &last);  // Ignore error: counts as terminated
  platform::CloseFile(file);
  return last != '\n';
}

int AppendLines(const std::string& path, const std::string& lines, bool last_line_open) {
  int file = platform::OpenFile(path, platform::OpenMode::kAppend);
  if (file == 0) return 0;  // The lines are lost.
  platform::WriteText(file, last_line_open ? format::kLineEnd + lines : lines);
  platform::CloseFile(file);
  return file;
}

// The rewrite of the standard method: the databank without any line of the key, and the new
// entry at its end. Sets the two file numbers for the log.
void Rewrite(const std::string& databank, const std::string& path, std::string_view key,
             std::string_view value, int* serial, int* swap_serial) {
  std::string swap;
  SwapMove moved = MoveToSwap(databank, path, &swap);
  if (moved == SwapMove::kGaveUp) return;  // The databank stays as it is, untouched.
  std::string entry;
  if (!value.empty())
    entry = std::string(key) + format::kSeparator + std::string(value) + format::kLineEnd;
  if (moved == SwapMove::kAbsent) {
    if (!entry.empty()) AppendLines(path, entry, false);
    return;
  }
  CopyFromSwap(
      path, swap, [key](std::string_view line) { return KeptByRewrite(line, key); }, entry, serial,
      swap_serial);
}

bool OneEntry(std::string_view key, std::string_view value) {
  return key.find('=') == std::string_view::npos && !HasLineBreak(key) && !HasLineBreak(value);
}

void SetEntry(const std::string& databank, const std::string& key, const std::string& value,
              bool exact_case) {
  std::string_view trimmed_key = TrimView(key);
  std::string_view trimmed_value = TrimView(value);
  if (TrimView(databank).empty() || trimmed_key.empty()) return;
  if (!OneEntry(key, value)) return;
  const std::string path = ResolvePath(databank);
  if (path.empty() || path.back() == '\\') return;
  internal::ModuleState& s = State();
  const bool write_cache = !s.caching_off && !s.write_cache_off;

  std::string methods;
  std::string written = value;
  int serial = 0;
  int swap_serial = 0;
  int64_t inscribed = 0;
  bool standard = false;
  if (trimmed_value.empty()) {
    methods += "Removing. ";
    written.clear();
    standard = true;
  } else {
    if (write_cache) {
      platform::FileStamp stamp = internal::Stamp(path);
      std::string cached;
      if (internal::Present(path, stamp) &&
          internal::LookupPathCache(s.write_cache, path, stamp, key, &trimmed_value, &cached)) {
        if (s.logging_on)
          WriteDatabankLog("Database " + std::string(TrimView(path)) + " Set [" +
                           std::string(trimmed_key) + "] ==>> DeCached from write cache [" +
                           cached + "] value already recorded");
        return;
      }
    }
    // A scan whose line has moved by the time it is written is done again; after a few tries
    // the value goes through the standard method, which does not depend on positions.
    for (int attempt = 0; attempt < 3 && !standard; ++attempt) {
      methods.clear();
      written = value;
      KeyLine key_line = Scan(path, trimmed_key, trimmed_value, exact_case);
      if (key_line.found && key_line.equal) {
        methods = " Value already recorded. Aborting write.";
        break;
      }
      if (!key_line.found) {
        methods += "Appending. ";
        internal::AppendLines(path, key + format::kSeparator + value + format::kLineEnd,
                              key_line.unterminated);
        break;
      }
      methods += "Overwriting existant. ";
      int64_t room = static_cast<int64_t>(key_line.line.size()) - key_line.eq_column;
      if (static_cast<int64_t>(value.size()) > room) {
        standard = true;
        break;
      }
      methods += "Inscribing. ";
      if (static_cast<int64_t>(value.size()) < room) {
        written.append(static_cast<size_t>(room) - value.size(), ' ');
        methods += "String enlarged (to " + std::to_string(room) + " bytes). ";
      }
      inscribed = 0;
      if (Inscribe(path, key_line, written, &inscribed)) break;
      if (attempt == 2) standard = true;
    }
  }
  if (standard) {
    methods += "Doesn't fit in or is empty (using standard method). ";
    if (!trimmed_value.empty()) written = std::string(trimmed_value);
    Rewrite(databank, path, trimmed_key, trimmed_value, &serial, &swap_serial);
  }

  if (write_cache) StorePathCache(s.write_cache, path, Stamp(path), key, written);
  if (s.logging_on) {
    WriteDatabankLog("Database " + databank + " serial " + std::to_string(serial) + " Set [" + key +
                     "], [" + written + "]");
    WriteDatabankLog(" Methods: " + methods);
    WriteDatabankLog(" Swap serial " + std::to_string(swap_serial) + " Set");
    WriteDatabankLog(" Bytes inscribed " + std::to_string(inscribed));
  }
}

}  // namespace internal

void Set(const std::string& databank, const std::string& key, const std::string& value) {
  internal::SetEntry(databank, key, value, false);
}

}  // namespace Data
