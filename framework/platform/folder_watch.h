// Watching a folder for changes over many waits. Unlike WaitForFolderChange, a change that
// happens between two waits is not missed: it ends the next wait at once.
#pragma once
#include <string_view>

namespace platform {

// Starts watching a folder (Windows name) for files created, written, moved or deleted.
// Returns a watch number, 0 when the folder cannot be watched.
int StartFolderWatch(std::string_view folder);
// Waits until something changed in the folder since the last wait, the timeout passes or a
// termination request arrives (signals.h). true on a change.
bool WaitForWatchedChange(int watch, int timeout_milliseconds);
void EndFolderWatch(int watch);

}  // namespace platform
