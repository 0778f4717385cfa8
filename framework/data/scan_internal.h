// Names and lines of databanks (paths_log.cc, scan.cc): where a name leads, the text helpers on
// databank lines, reading a databank's bytes and finding a key's line in them, and the log line
// of an operation. Not for use outside framework/data.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/platform/files.h"
#include "framework/platform/host_stamp.h"
#include "framework/platform/text.h"

namespace Data::internal {

// Resolves a databank name like ResolveDatabankPath, without copying: the reference stays valid
// until the next resolution.
const std::string& ResolvePath(const std::string& name);

// The folder part of a databank's path as written, with its separator ("C:\\A\\", "C:/A/", "C:"
// for "C:B"; "" for a bare name), and the file name after it: every name the store derives
// beside a databank starts from this split, whichever separators the name is written with.
std::string FolderOf(std::string_view path);
std::string FileNameOf(std::string_view path);

// Presence test on a stamp: an ordinary file, not hidden (GetFileStamp already refuses folders).
bool Present(std::string_view path, const platform::FileStamp& stamp);

// Text helpers on databank lines (paths_log.cc).
std::string_view TrimView(std::string_view text);
// Letters compared without regard to case by the system's one capital rule (Windows-1252), other
// bytes exactly.
using platform::EqualNoCase;
bool ContainsNoCase(std::string_view haystack, std::string_view needle);
// True when the text holds a byte that would break the line structure of a databank.
bool HasLineBreak(std::string_view text);

// True when a key and a value make exactly one entry: one line, and the key ends at the "=".
bool OneEntry(std::string_view key, std::string_view value);

// The log line of an operation, written only while logging is on.
void Log(const std::string& text);

// The whole content of a databank file, read through a numbered open (*file, for the log lines;
// 0 when nothing was opened). kAbsent only when no databank is there; a file that is there but
// cannot be read is kFailed, with errno saying why, so that no writer takes it for a missing one.
enum class Read { kDone, kAbsent, kFailed };
Read ReadDatabank(const std::string& path, std::string* bytes, int* file = nullptr);
// As ReadDatabank, with `stamp` the file's stamp taken before the read, its write generation
// `generation` (read by the caller before the stamp). `bytes` is overwritten: its room is reused.
// While caching is on, a name that the platform's memo reaches as written is read without
// mapping. kAbsent, without an open, when the stamp finds no file.
// With `enough`, the read of a long file may end after its first part (see ReadHostFile).
Read ReadStampedDatabank(const std::string& path, uint64_t generation, std::string* bytes,
                         int* file, platform::FileStamp* stamp,
                         const platform::EnoughTest& enough = nullptr);

// Where the first line of a key stands in a databank's bytes.
struct KeySpan {
  bool found = false;
  size_t begin = 0;  // first byte of the line
  size_t eq = 0;     // its first "="
  size_t end = 0;    // the byte after its text, where its terminator starts
};
// The first line whose key (trimmed, without regard to case) is the trimmed key.
KeySpan FindKey(std::string_view bytes, std::string_view trimmed_key);
// The value of a line that FindKey found, trimmed.
std::string_view ValueAt(std::string_view bytes, const KeySpan& span);

}  // namespace Data::internal
