// Descriptors kept across calls, for the databank store's key index: a file read and written at
// positions without the sharing emulation's lock, so that other programs never see it as open (a
// program's cache must not hold up their renames and deletes). The store uses one only while its
// index still describes the file at the name.
#pragma once
#include <cstdint>
#include <string_view>

#include "framework/platform/descriptor.h"
#include "framework/platform/files.h"

namespace platform {

// Opens the named regular file for reading and writing, when its stamp (inode and length) is the
// one given and its read-only attribute is not set; an owner of none otherwise. The owner closes
// it when it goes.
Descriptor OpenKeptFile(std::string_view name, const FileStamp& expected);
// Writes all the bytes at a 0-based position; false unless all were written.
bool WriteKept(const Descriptor& kept, int64_t position, std::string_view bytes);
// Cuts the file back to a length, to take back a write that failed part way.
bool TruncateKept(const Descriptor& kept, int64_t length);

}  // namespace platform
