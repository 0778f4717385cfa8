// Swap files: the name of a databank's swap file, the wait until it is free, and the move of the
// databank onto it that starts a rewrite. The swap file is the only lock between rewriters.
#include <cmath>
#include <string>

#include "framework/data/data.h"
#include "framework/data/data_internal.h"
#include "framework/data/databank_format.h"
#include "framework/platform/clock.h"
#include "framework/platform/files.h"
#include "framework/platform/paths.h"

namespace Data {
namespace internal {
namespace {

constexpr double kSwapTimeoutSeconds = 7.0;
constexpr int kPassMilliseconds = 2;

double Seconds() {
  return static_cast<double>(platform::MonotonicNanoseconds()) / 1e9;
}

// Folder part of the swap name: the name of the folder that holds the databank, "Root" for
// "C:\FileLoc", for a name without folder and for a databank right in a drive's root (a drive
// name would put a colon into the file name).
std::string FolderPart(const std::string& databank) {
  if (databank == format::kMasterDatabank) return "Root";
  size_t last = databank.find_last_of("\\/");
  if (last == std::string::npos) return "Root";
  std::string before = databank.substr(0, last);
  size_t folder_start = before.find_last_of("\\/");
  std::string folder = folder_start == std::string::npos ? before : before.substr(folder_start + 1);
  if (folder.empty() || folder.find(':') != std::string::npos) return "Root";
  return folder;
}

// File part: the databank file's name as the file system has it, "" when there is no file.
// A relative name is looked up from the current folder.
std::string FilePart(const std::string& databank) {
  if (!platform::FileExists(databank)) return "";
  std::string host = platform::HostPath(databank);
  size_t slash = host.rfind('/');
  return slash == std::string::npos ? host : host.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string SwapName(const std::string& databank) {
  if (State().temp_dir.empty() && !State().initializing) InitDatabankAccess();
  return State().temp_dir + "\\DSP." + FolderPart(databank) + "." + FilePart(databank) + ".TMP";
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

}  // namespace

SwapMove MoveToSwap(const std::string& databank, const std::string& path, std::string* swap) {
  *swap = AllocateSwap(databank);
  double first_failure = -1;
  WaitLines lines;
  for (;;) {
    // Only an ordinary file is moved: a folder of the databank's name is no databank.
    bool present = platform::FileExists(path);
    if (present && platform::MoveFile(path, *swap)) return SwapMove::kMoved;
    // The move never replaces a file, and fails while another program holds the databank open.
    // A databank that is gone while its swap file is there is in another writer's rewrite.
    bool swap_taken = platform::FileExists(*swap);
    if (!present && !swap_taken) return SwapMove::kAbsent;
    // Without the temp dir no swap file can ever be made: waiting would not help.
    if (present && !swap_taken && !platform::FolderExists(FolderOf(*swap)))
      return SwapMove::kGaveUp;
    double now = Seconds();
    if (first_failure < 0) {
      first_failure = now;
    } else if (now - first_failure > kSwapTimeoutSeconds) {
      return SwapMove::kGaveUp;
    }
    if (swap_taken) {
      // Another writer took the swap name first: wait for its rewrite as for any swap file.
      *swap = AllocateSwap(databank);
    } else {
      lines.Note(*swap, now);
      platform::SleepMilliseconds(kPassMilliseconds);
    }
  }
}

void CopyFromSwap(const std::string& path, const std::string& swap,
                  const std::function<bool(std::string_view)>& keep, const std::string& tail,
                  int* serial, int* swap_serial) {
  *serial = platform::OpenFile(path, platform::OpenMode::kAppend);
  *swap_serial = platform::OpenFile(swap, platform::OpenMode::kInput);
  if (*serial == 0 || *swap_serial == 0) {
    // Without both files the old content would go with the swap file: put it back instead.
    if (*serial != 0) platform::CloseFile(*serial);
    if (*swap_serial != 0) platform::CloseFile(*swap_serial);
    if (platform::FileLength(path) == 0) platform::DeleteFile(path);  // Ignore error
    platform::MoveFile(swap, path);  // Ignore error: the swap file then keeps the content
    return;
  }
  std::string line;
  std::string copy;
  while (platform::ReadLine(*swap_serial, &line))
    if (keep(line)) copy.append(line).append(format::kLineEnd);
  copy += tail;
  platform::WriteText(*serial, copy);
  platform::CloseFile(*swap_serial);
  if (!platform::CloseFile(*serial)) {
    // The new databank could not be written: the previous one comes back.
    platform::DeleteFile(path);      // Ignore error
    platform::MoveFile(swap, path);  // Ignore error
    return;
  }
  platform::DeleteFile(swap);  // Ignore error: the next writer removes it after its wait
}

}  // namespace internal

std::string AllocateSwap(const std::string& databank) {
  std::string path = internal::SwapName(databank);
  bool sighted = false;
  double start = 0;
  internal::WaitLines lines;
  while (platform::FileExists(path)) {
    double now = internal::Seconds();
    if (!sighted) {
      sighted = true;
      start = now;
    }
    lines.Note(path, now);
    if (now - start > internal::kSwapTimeoutSeconds) {
      // A swap file this old was left by a writer that stopped in its rewrite.
      bool removed = platform::DeleteFile(path);
      WriteDatabankLog("!!! Swap conflict [" + path + "] TIMEOUT. File removed.");
      if (removed) continue;
    }
    platform::SleepMilliseconds(internal::kPassMilliseconds);
  }
  internal::Log("Database [" + databank + "] ==>> allocated swap [" + path + "]");
  return path;
}

}  // namespace Data
