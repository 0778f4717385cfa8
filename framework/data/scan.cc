// Reading a databank's bytes in one go, and finding a key's line in them.
#include <string>

#include "framework/data/data_internal.h"
#include "framework/data/databank_format.h"
#include "framework/platform/files.h"

namespace Data::internal {

Read ReadDatabank(const std::string& path, std::string* bytes, int* file) {
  bytes->clear();
  int number = 0;
  if (file == nullptr) file = &number;
  *file = 0;
  // A hidden file is no databank: the presence test does not see it.
  if (!Present(path, platform::FileStamp{0, 0, 0})) return Read::kAbsent;
  *file = platform::OpenFile(path, platform::OpenMode::kInput);
  if (*file == 0) return platform::FileExists(path) ? Read::kFailed : Read::kAbsent;
  bool read = platform::ReadAll(*file, bytes);
  platform::CloseFile(*file);
  return read ? Read::kDone : Read::kFailed;
}

KeySpan FindKey(std::string_view bytes, std::string_view trimmed_key) {
  KeySpan span;
  format::LineSpan line;
  for (size_t at = 0; format::NextLine(bytes, at, &line); at = line.next) {
    std::string_view text = bytes.substr(line.begin, line.end - line.begin);
    size_t eq = text.find('=');
    if (eq == std::string_view::npos || !EqualNoCase(TrimView(text.substr(0, eq)), trimmed_key))
      continue;
    span.found = true;
    span.begin = line.begin;
    span.eq = line.begin + eq;
    span.end = line.end;
    break;
  }
  return span;
}

std::string_view ValueAt(std::string_view bytes, const KeySpan& span) {
  return TrimView(bytes.substr(span.eq + 1, span.end - span.eq - 1));
}

}  // namespace Data::internal
