// The databank file format and the activity log's record, in one place (described for people in
// docs/databank-format.md).
//
// A databank is 8-bit text, one entry per line: the key, "=", the value. Keys and values are read
// with spaces (only spaces) trimmed at both ends, keys without regard to letter case; the value
// runs from the first "=" to the end of the line. Every line the store writes ends with CR LF;
// lines without "=" are kept but are no entries. A value that is blank is no entry. A file written
// by something else may end its lines with a bare LF or a bare CR: the store reads those as line
// ends too, so that no write runs over into the next line.
//
// An activity-log record is "mm-dd-yyyy hh:mm:ss" + fraction + "| " + text + CR LF.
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

// The activity log in the program's folder, and the record's separator after the time.
inline constexpr char kLogFile[] = "Database_IO.log";
inline constexpr char kLogSeparator[] = "| ";

// One line of a databank's bytes: its text is [begin, end), the next line starts at `next`.
struct LineSpan {
  size_t begin = 0;
  size_t end = 0;
  size_t next = 0;
};

// The line that starts at `from`: it ends at CR LF, LF or a bare CR, or with the bytes (a last
// line without its terminator). false when no bytes are left.
inline bool NextLine(std::string_view bytes, size_t from, LineSpan* line) {
  if (from >= bytes.size()) return false;
  const char* start = bytes.data() + from;
  size_t left = bytes.size() - from;
  const void* lf = std::memchr(start, '\n', left);
  size_t lf_at = lf == nullptr ? left : static_cast<size_t>(static_cast<const char*>(lf) - start);
  const void* cr = std::memchr(start, '\r', lf_at);
  line->begin = from;
  if (cr != nullptr) {
    size_t cr_at = static_cast<size_t>(static_cast<const char*>(cr) - start);
    line->end = from + cr_at;
    line->next = from + cr_at + (cr_at + 1 == lf_at && lf != nullptr ? 2 : 1);
  } else {
    line->end = from + lf_at;
    line->next = lf == nullptr ? bytes.size() : from + lf_at + 1;
  }
  return true;
}

}  // namespace Data::format
