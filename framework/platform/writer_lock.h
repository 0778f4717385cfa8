// One writer at a time per file, between programs: a kernel lock keyed by the file that a Windows
// name maps to, so that every spelling of one file (relative, full path, another letter case)
// takes the same lock, and the kernel releases it when its holder ends, however it ends.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/platform/result.h"

namespace platform {

// The key of the named file's writer lock (never 0): the same for every spelling of one file.
uint64_t WriterKey(std::string_view name);
// Waits until this program holds the writer lock of a key from WriterKey (its file need not exist
// yet), to be given back with ReleaseWriterLock. A failure (kLock of the lock file) says why the
// lock cannot be taken: the lock file cannot be opened (ELOOP for a link, EISDIR for a folder,
// EINVAL for anything else that is no regular file), or the lock call failed. A program that
// holds the lock already takes it again at once: holds nest.
Result TakeWriterLock(uint64_t key);
// Gives back one hold of a key that TakeWriterLock took; the last one lets other writers in.
void ReleaseWriterLock(uint64_t key);

// The write generation of a key: a counter shared by all programs that every writer advances
// after a write, under the lock. A reader that remembers it knows, by a read of memory, whether
// any writer has written the file since, even within the time stamp's granularity. Keys may
// share a counter: that only makes a change seem to happen. 0 when the counters are unavailable.
uint64_t WriteGeneration(uint64_t key);
// Advances the key's write generation; call under the key's writer lock, after the write.
void NoteWrite(uint64_t key);

// The control files (the writer lock, the write generations) lie in the ZUN root, or, when others
// can write the root, in a private folder inside it: why they are not in the root itself, for the
// log; "" when they are.
std::string ControlFolderNote();

}  // namespace platform
