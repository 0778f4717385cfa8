// The databank file format and the activity log's record, in one place (described for people in
// docs/databank-format.md).
//
// A databank is 8-bit text, one entry per line: the key, "=", the value. Keys and values are read
// with spaces (only spaces) trimmed at both ends, keys without regard to letter case; the value
// runs from the first "=" to the end of the line. Every line the store writes ends with CR LF;
// lines without "=" are kept but are no entries. A value that is blank is no entry.
//
// An activity-log record is "mm-dd-yyyy hh:mm:ss" + fraction + "| " + text + CR LF.
#pragma once

namespace Data::format {

inline constexpr char kLineEnd[] = "\r\n";
inline constexpr char kSeparator = '=';

// The housekeeping entries of EnsureDatabank and DeleteDatabank.
inline constexpr char kFlagKey[] = "INTERNAL FLAG";
inline constexpr char kFlagLive[] = "EXISTS!";
inline constexpr char kFlagDeleted[] = "DELETED!";
inline constexpr char kStampKey[] = "TDS";
inline constexpr char kUnrealDeleteKey[] = "Unreal delete";

// The master databank and its entry for the temp dir.
inline constexpr char kMasterDatabank[] = "C:\\FileLoc";
inline constexpr char kTempDirKey[] = "Temporary path";

// The activity log in the program's folder, and the record's separator after the time.
inline constexpr char kLogFile[] = "Database_IO.log";
inline constexpr char kLogSeparator[] = "| ";

}  // namespace Data::format
