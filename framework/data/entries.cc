// Single entries beside Query and Set: FindEntry looks from a piece of a value to its key, and
// RemoveEntry deletes every line of a key.
#include <string>

#include "framework/data/data.h"
#include "framework/data/databank_format.h"
#include "framework/data/index_internal.h"
#include "framework/data/scan_internal.h"
#include "framework/data/write_internal.h"
#include "framework/platform/files.h"

namespace Data {

std::string FindEntry(const std::string& name, const std::string& text) {
  std::string result;
  const std::string path = internal::ResolvePath(name);
  int file = 0;
  internal::Contents contents = internal::ReadContents(path);
  file = contents.file;
  std::string_view bytes = contents.bytes;
  std::string_view wanted = internal::TrimView(text);
  format::LineSpan span;
  for (size_t at = 0; format::NextLine(bytes, at, &span); at = span.next) {
    std::string_view line = bytes.substr(span.begin, span.end - span.begin);
    size_t eq = line.find('=');
    // Every match overwrites the result, so the last matching entry in the file answers.
    if (eq != std::string_view::npos && internal::ContainsNoCase(line.substr(eq + 1), wanted))
      result = internal::TrimView(line.substr(0, eq));
  }
  internal::Log("Database " + name + " serial " + std::to_string(file) + " FindEntry [" + text +
                "] ==>> [" + result + "]");
  return result;
}

namespace {

// RemoveEntry's activity-log record, written before anything changes.
void LogRemoveEntry(const std::string& name, const std::string& key) {
  internal::Log("Database " + name + " serial 0 RemoveEntry [" + key + "]");
}

}  // namespace

namespace internal {

platform::Result RemoveKey(const std::string& name, const std::string& key) {
  LogRemoveEntry(name, key);
  return SetEntry(name, key, "", false);
}

}  // namespace internal

void RemoveEntry(const std::string& name, const std::string& key) {
  (void)internal::RemoveKey(name, key);  // Ignore error: RemoveEntry reports nothing
}

platform::Result RemoveEntryChecked(const std::string& name, const std::string& key) {
  LogRemoveEntry(name, key);
  // SetChecked, unlike the store's inner write, counts a refused name or key as not done.
  return SetChecked(name, key, "");
}

}  // namespace Data
