// The databank file format and the activity log's record, in one place (described for people in
// docs/databank-format.md).
//
// A databank is 8-bit text, one entry per line: the key, "=", the value. Keys and values are read
// with spaces (only spaces) trimmed at both ends, keys without regard to letter case; the value
// runs from the first "=" to the end of the line. Every line the store writes ends with CR LF;
// lines without "=" are kept but are no entries. A value that is blank is no entry. A file written
// by something else may end its lines with a bare LF or a bare CR: the store reads those as line
// ends too, so that no write runs over into the next line.
#pragma once
#include <cstring>
#include <string_view>

namespace Data::format {

inline constexpr char kLineEnd[] = "\r\n";
inline constexpr char kSeparator = '=';

// The housekeeping entries of EnsureDatabank and DeleteDatabank.
inline constexpr char kFlagKey[] = "INTERNAL FLAG";
inline constexpr char kFlagLive[] = "EXISTS!";
inline constexpr char kFlagDeleted[] = "DELETED!";
inline constexpr char kStampKey[] = "TDS";
inline constexpr char kUnrealDeleteKey[] = "Unreal delete";

// The activity log in the program's folder (its records as platform::LogRecords makes them).
inline constexpr char kLogFile[] = "Database_IO.log";

// One line of a databank's bytes: its text is [begin, end), the next line starts at `next`.
struct LineSpan {
  size_t begin = 0;
  size_t end = 0;
  size_t next = 0;
};

// Where the line that holds byte `from` ends: its first CR or LF, or the end of the bytes. In
// steps, so that a file whose lines end with only one of the two is not searched to its end for
// the other at every line.
inline size_t LineEndFrom(std::string_view bytes, size_t from) {
  constexpr size_t kStep = 256;
  for (size_t at = from; at < bytes.size(); at += kStep) {
    size_t left = bytes.size() - at < kStep ? bytes.size() - at : kStep;
    const char* start = bytes.data() + at;
    const void* lf = std::memchr(start, '\n', left);
    size_t until = lf == nullptr ? left : static_cast<size_t>(static_cast<const char*>(lf) - start);
    const void* cr = std::memchr(start, '\r', until);
    if (cr != nullptr) return at + static_cast<size_t>(static_cast<const char*>(cr) - start);
    if (lf != nullptr) return at + until;
  }
  return bytes.size();
}

// The line that starts at `from`: it ends at CR LF, LF or a bare CR, or with the bytes (a last
// line without its terminator). false when no bytes are left.
inline bool NextLine(std::string_view bytes, size_t from, LineSpan* line) {
  if (from >= bytes.size()) return false;
  line->begin = from;
  line->end = LineEndFrom(bytes, from);
  line->next = line->end;
  if (line->next < bytes.size()) {
    bool crlf =
        bytes[line->next] == '\r' && line->next + 1 < bytes.size() && bytes[line->next + 1] == '\n';
    line->next += crlf ? 2 : 1;
  }
  return true;
}

}  // namespace Data::format
