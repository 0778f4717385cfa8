#include "framework/platform/remembered_names.h"

#include <errno.h>

#include <array>

#include "framework/platform/paths.h"
#include "framework/platform/writer_lock.h"

namespace platform {
namespace {

// A remembered name, the host path it maps to as written ("" when it maps otherwise) and its
// writer key.
struct Slot {
  std::string name;
  std::string host;
  uint64_t writer_key = 0;
};

// Four names, the one stored last at `index`; a new name takes the next slot in turn. One folder
// beside them.
struct Memo {
  std::array<Slot, 4> slots;
  int index = 0;
  std::string folder;
  std::string folder_host;
};

Memo& State() {
  thread_local Memo memo;
  return memo;
}

// True when the host path is the Windows name written with "/" below its drive folder. Names
// with empty, "." or ".." parts are left to the name mapping.
bool MapsAsWritten(const std::string& host, const std::string& name) {
  if (name.size() < 4 || name[1] != ':' || name[2] != '\\') return false;
  std::string below = "/" + name.substr(3);
  for (char& c : below)
    if (c == '\\') c = '/';
  if (below.find("//") != std::string::npos || below.back() == '/' ||
      below.find("/./") != std::string::npos || below.find("/../") != std::string::npos ||
      below.ends_with("/.") || below.ends_with("/.."))
    return false;
  return host.size() > below.size() && host.ends_with(below);
}

const Slot& SlotOf(const std::string& name) {
  Memo& memo = State();
  for (const Slot& slot : memo.slots)
    if (slot.name == name) return slot;
  memo.index = (memo.index + 1) % static_cast<int>(memo.slots.size());
  Slot& slot = memo.slots[static_cast<size_t>(memo.index)];
  slot.name = name;
  slot.host = HostPath(name);
  slot.writer_key = WriterKey(name);
  if (!MapsAsWritten(slot.host, name)) slot.host.clear();
  return slot;
}

}  // namespace

uint64_t RememberedWriterKey(const std::string& name) {
  return SlotOf(name).writer_key;
}

FileStamp RememberedFileStamp(const std::string& name) {
  const Slot& slot = SlotOf(name);
  FileStamp stamp;
  if (!slot.host.empty()) stamp = GetHostFileStamp(slot.host);
  if (!stamp.present()) stamp = GetFileStamp(name);
  // A caller's answer then goes stale with any write under the lock, also one that the time
  // stamp's granularity would hide.
  stamp.generation = WriteGeneration(slot.writer_key);
  return stamp;
}

bool RememberedAsWritten(const std::string& name) {
  return !SlotOf(name).host.empty();
}

bool RememberedFileThere(const std::string& name) {
  const Slot& slot = SlotOf(name);
  return !slot.host.empty() && GetHostFileStamp(slot.host).present();
}

HostRead ReadRememberedFile(const std::string& name, std::string* bytes, FileStamp* stamp,
                            const EnoughTest& enough) {
  const Slot& slot = SlotOf(name);
  if (slot.host.empty()) {
    *stamp = FileStamp();
    return HostRead::kAbsent;
  }
  return ReadHostFile(slot.host, bytes, stamp, enough);
}

Result ReplaceRememberedFile(const std::string& name, std::string_view content) {
  const Slot& slot = SlotOf(name);
  if (slot.host.empty()) return Failed(Step::kReplace, ENOENT, name);
  const Result result = ReplaceHostFile(slot.host, content);
  return Restated(result, result.step, name);
}

bool FileStandsExactly(const std::string& folder, std::string_view file, bool* there) {
  Memo& memo = State();
  if (memo.folder != folder) {
    memo.folder = folder;
    memo.folder_host = HostPath(folder);
  }
  if (memo.folder_host.empty()) return false;
  std::string host = memo.folder_host;
  host.append("/").append(file);
  *there = GetHostFileStamp(host).present();
  return true;
}

std::string StoredFileName(std::string_view name) {
  std::string host = HostPath(name);
  size_t slash = host.rfind('/');
  return slash == std::string::npos ? host : host.substr(slash + 1);
}

}  // namespace platform
