// Line access: a databank as numbered lines. CountLines counts them; QueryByLineNumber gives the
// key and value of one line. Both keep their answers in the line-count and line caches.
#include <algorithm>
#include <cstdint>
#include <string>

#include "framework/data/cache_internal.h"
#include "framework/data/data.h"
#include "framework/data/databank_format.h"
#include "framework/data/index_internal.h"
#include "framework/data/scan_internal.h"
#include "framework/platform/files.h"

namespace Data {

using internal::State;
using internal::TrimView;

int32_t CountLines(const std::string& name) {
  const std::string path = internal::ResolvePath(name);
  platform::FileStamp stamp = internal::Stamp(path);
  if (!stamp.present() || stamp.length == 0) return 0;
  internal::ModuleState& s = State();
  int32_t count = 0;
  if (!s.caching_off && internal::LookupCountCache(name, stamp, &count)) return count;
  int file = 0;
  if (internal::Present(path, stamp)) {
    internal::Contents contents = internal::ReadContents(path);
    file = contents.file;
    size_t lines = internal::LineCount(contents);
    // One empty line at the very end is the file's last line end seen twice, and is not counted.
    format::LineSpan span;
    if (lines > 0 && internal::LineAt(contents, lines - 1, &span) && span.end == span.begin)
      --lines;
    count = static_cast<int32_t>(std::min<size_t>(lines, INT32_MAX));
  }
  if (!s.caching_off) internal::StoreCountCache(name, stamp, count);
  internal::Log("Database " + name + " serial " + std::to_string(file) +
                "(number of lines) ==>> [" + std::to_string(count) + "]");
  return count;
}

LinePair QueryByLineNumber(const std::string& name, int32_t n) {
  LinePair result;
  const std::string path = internal::ResolvePath(name);
  if (path.empty() || path.back() == '\\') return result;
  platform::FileStamp stamp = internal::Stamp(path);
  if (!internal::Present(path, stamp) || stamp.length == 0) return result;
  internal::ModuleState& s = State();
  if (!s.caching_off && internal::LookupLineCache(name, stamp, n, &result)) {
    internal::Log("Database " + name + " Query by linenumber [" + std::to_string(n) +
                  "] ==>> DeCached [" + result.Key + " = " + result.Value + "]");
    return result;
  }
  internal::Contents contents = internal::ReadContents(path);
  int file = contents.file;
  if (file != 0) {
    format::LineSpan span;
    bool found = false;
    if (n >= 1 && internal::LineAt(contents, static_cast<size_t>(n) - 1, &span)) {
      std::string_view line = contents.bytes.substr(span.begin, span.end - span.begin);
      size_t eq = line.find('=');
      if (eq != std::string_view::npos) {
        result.Key = TrimView(line.substr(0, eq));
        result.Value = TrimView(line.substr(eq + 1));
        found = true;
      }
    }
    if (!found && !s.caching_off) {
      // Read to the end: the count of lines is known now, as CountLines would find it.
      size_t lines = internal::LineCount(contents);
      if (lines > 0 && internal::LineAt(contents, lines - 1, &span) && span.end == span.begin)
        --lines;
      internal::StoreCountCache(name, stamp,
                                static_cast<int32_t>(std::min<size_t>(lines, INT32_MAX)));
    }
    if (!s.caching_off) internal::StoreLineCache(name, stamp, n, result);
  }
  internal::Log("Database " + name + " serial " + std::to_string(file) + " QueryByLineNumber [" +
                std::to_string(n) + "] ==>> [" + result.Key + "=" + result.Value + "]");
  return result;
}

}  // namespace Data
