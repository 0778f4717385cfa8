// A memo of the few Windows names a caller asks about again and again (the databank store's
// databanks): each is remembered with the host path it maps to and the key of its writer lock,
// so that the next stat, read or replace of the file goes straight to its host path instead of
// mapping the name again. Only a name whose host path is the name as written (its parts joined
// by "/" below its drive folder, in the letter case given) is used that way: the name maps to
// that path whenever a file stands there, so the memo stays true while the file does. Other
// names are answered through the name mapping every time. The memo is kept per thread.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/platform/files.h"
#include "framework/platform/host_stamp.h"

namespace platform {

// The key of the named file's writer lock, as WriterKey tells it, worked out once per name.
uint64_t RememberedWriterKey(const std::string& name);
// The named file's stamp, with the write generation of its writer lock: one stat of the
// remembered host path while a regular file stands there, else GetFileStamp of the name.
FileStamp RememberedFileStamp(const std::string& name);
// True when the name maps to its host path as written, so that the functions below reach it.
bool RememberedAsWritten(const std::string& name);
// True when a regular file stands at the name's host path as written.
bool RememberedFileThere(const std::string& name);
// Reads the whole file at the name's host path as written, as ReadHostFile does; kAbsent also
// when the name does not map as written (the caller then goes through the name mapping). With
// `enough`, the read may end after a first part, as ReadHostFile's does.
HostRead ReadRememberedFile(const std::string& name, std::string* bytes, FileStamp* stamp,
                            const EnoughTest& enough = nullptr);
// Replaces the file at the name's host path as written, as ReplaceHostFile does, the result naming
// the name; a failure, with nothing changed, also when the name does not map as written.
Result ReplaceRememberedFile(const std::string& name, std::string_view content);

// Whether a regular file stands under exactly the host name `file` (letter case as given, no
// mapping) in the named folder, found by one stat below the folder's remembered host path.
// false when that cannot be told (the folder's name maps to no host path); *there is the answer.
bool FileStandsExactly(const std::string& folder, std::string_view file, bool* there);

// The last part of the named file's host path: its name as the file system stores it (the letter
// case found there, in UTF-8); "" when the name maps to no host path.
std::string StoredFileName(std::string_view name);

}  // namespace platform
