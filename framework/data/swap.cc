// Swap files: the name of a databank's swap file and the wait while one stands there. Rewriters of
// one databank are kept apart by its writer lock; a swap file is what a writer that stopped in
// the middle of a rewrite left behind, and is waited for, then put back or removed.
#include <cmath>
#include <string>
#include <string_view>

#include "framework/data/cache_internal.h"
#include "framework/data/data.h"
#include "framework/data/databank_format.h"
#include "framework/data/index_internal.h"
#include "framework/data/master_databank.h"
#include "framework/data/scan_internal.h"
#include "framework/data/write_internal.h"
#include "framework/platform/clock.h"
#include "framework/platform/files.h"
#include "framework/platform/remembered_names.h"

namespace Data {
namespace internal {
namespace {

constexpr double kSwapTimeoutSeconds = 7.0;
constexpr double kRemoveSeconds = 1.0;
constexpr int kPassMilliseconds = 2;

double Seconds() {
  return static_cast<double>(platform::MonotonicNanoseconds()) / 1e9;
}

// Folder part of the swap name: the name of the folder that holds the databank, "Root" for
// "C:\FileLoc", for a name without folder and for a databank right in a drive's root (a drive
// name would put a colon into the file name).
std::string FolderPart(const std::string& databank) {
  if (databank == master::kDatabank) return "Root";
  size_t last = databank.find_last_of("\\/");
  if (last == std::string::npos) return "Root";
  std::string before = databank.substr(0, last);
  size_t folder_start = before.find_last_of("\\/");
  std::string folder = folder_start == std::string::npos ? before : before.substr(folder_start + 1);
  if (folder.empty() || folder.find(':') != std::string::npos) return "Root";
  return folder;
}

// File part: the databank file's name as the file system has it; for a databank that does not
// exist yet, the file name of the name given, so that every writer of it derives one swap name.
// A relative name is looked up from the current folder.
std::string FilePart(const std::string& databank) {
  if (platform::FileExists(databank)) return platform::StoredFileName(databank);
  return FileNameOf(databank);
}

// The file name of a swap file in the temp dir, from its folder and file parts.
std::string SwapFileName(const std::string& folder, const std::string& file) {
  return "DSP." + folder + "." + file + ".TMP";
}

std::string SwapName(const std::string& databank) {
  if (State().temp_dir.empty() && !State().initializing) InitDatabankAccess();
  return State().temp_dir + "\\" + SwapFileName(FolderPart(databank), FilePart(databank));
}

bool Ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The common case found in one stat: a databank that stands at its host path as written and no
// swap file under its swap name, as this store spells it. Sets the swap name; false when that
// could not be told so quickly (the full look decides then).
bool NoSwapFileAtOnce(const std::string& databank, const std::string& path, std::string* swap) {
  ModuleState& s = State();
  if (s.caching_off || !platform::RememberedFileThere(path)) return false;
  std::string folder = FolderPart(databank);
  // Stored as written, the file's name is the last part of its path.
  std::string file = FileNameOf(path);
  if (!Ascii(folder) || !Ascii(file)) return false;
  std::string part = SwapFileName(folder, file);
  bool there = true;
  if (!platform::FileStandsExactly(s.temp_dir, part, &there) || there) return false;
  *swap = s.temp_dir + "\\" + part;
  return true;
}

// The "Waiting..." line of a wait, about once a second.
struct WaitLines {
  bool started = false;
  double last = 0;
  void Note(const std::string& swap, double now) {
    if (started && now - last <= 1.0) return;
    started = true;
    Log("!!! Swap conflict [" + swap + "] Waiting...");
    last = std::round(now);
  }
};

// Waits while a swap file stands at `swap`. One that stays longer than the timeout was left by a
// writer that stopped in its rewrite: when the databank is missing it holds the only full copy
// and takes the databank's place; otherwise it is removed. false when it could not be taken
// away within a second more, so that a stuck file ends the wait instead of holding it forever.
bool WaitForSwapFile(const std::string& swap, const std::string& path) {
  bool sighted = false;
  double start = 0;
  WaitLines lines;
  while (platform::FileExists(swap)) {
    double now = Seconds();
    if (!sighted) {
      sighted = true;
      start = now;
    }
    lines.Note(swap, now);
    if (now - start > kSwapTimeoutSeconds) {
      bool restore = !path.empty() && !platform::FileExists(path);
      bool gone = restore ? platform::MoveFile(swap, path) : platform::DeleteFile(swap);
      if (gone && restore) IndexForget(path);  // the databank is back: every view of it is old
      if (gone) {
        WriteDatabankLog("!!! Swap conflict [" + swap + "] TIMEOUT. File removed.");
        return true;
      }
      if (now - start > kSwapTimeoutSeconds + kRemoveSeconds) {
        WriteDatabankLog("!!! Swap conflict [" + swap + "] TIMEOUT. File cannot be removed.");
        return false;
      }
    }
    platform::SleepMilliseconds(kPassMilliseconds);
  }
  return true;
}

}  // namespace

void RecoverFromSwap(const std::string& databank, const std::string& path) {
  std::string swap = SwapName(databank);
  if (platform::FileExists(swap)) WaitForSwapFile(swap, path);
}

bool WaitForSwap(const std::string& databank, const std::string& path) {
  if (State().temp_dir.empty() && !State().initializing) InitDatabankAccess();
  std::string swap;
  bool free = NoSwapFileAtOnce(databank, path, &swap);
  if (!free) {
    swap = SwapName(databank);
    free = WaitForSwapFile(swap, path);
  }
  if (free) Log("Database [" + databank + "] ==>> allocated swap [" + swap + "]");
  return free;
}

}  // namespace internal

std::string AllocateSwap(const std::string& databank) {
  std::string swap = internal::SwapName(databank);
  if (internal::WaitForSwapFile(swap, internal::ResolvePath(databank)))
    internal::Log("Database [" + databank + "] ==>> allocated swap [" + swap + "]");
  return swap;
}

}  // namespace Data
