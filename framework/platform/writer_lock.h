// One writer at a time per file, between programs: a kernel lock keyed by the file that a Windows
// name maps to, so that every spelling of one file (relative, full path, another letter case)
// takes the same lock, and the kernel releases it when its holder ends, however it ends.
#pragma once
#include <cstdint>
#include <string_view>

namespace platform {

// Waits until this program holds the writer lock of the named file (which need not exist yet)
// and returns its key for ReleaseWriterLock; 0 when the lock cannot be taken (no lock file).
// A program that holds the lock already takes it again at once: holds nest.
uint64_t TakeWriterLock(std::string_view name);
// Gives back one hold of a key from TakeWriterLock; the last one lets other writers in.
void ReleaseWriterLock(uint64_t key);

}  // namespace platform
