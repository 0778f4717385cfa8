// Any bytes as a Windows name or a host path: a name maps into its drive folder (or onto "/" for
// Z:) as a plain absolute path, and back to a Windows name that maps to the same path again; a
// host path that is UTF-8 text Windows-1252 can hold has a Windows name, other bytes none.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "framework/platform/paths.h"
#include "framework/platform/text.h"
#include "fuzz/fuzz_root.h"

namespace {

// A few names that exist, so that lookups without regard to case find something.
void MakeNames(const std::string& root) {
  std::error_code ignored;
  std::filesystem::create_directories(root + "/c/Vorrik/Maps", ignored);
  std::ofstream(root + "/c/Vorrik/Maps/North.map") << "x";
  std::ofstream(root + "/c/Program/People") << "x";
}

// An absolute path without "." or ".." components, repeated or trailing "/".
bool Plain(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  if (path == "/") return true;
  if (path.back() == '/' || path.find("//") != std::string::npos) return false;
  return path.find("/./") == std::string::npos && path.find("/../") == std::string::npos &&
         !path.ends_with("/.") && !path.ends_with("/..");
}

bool OnZ(std::string_view name) {
  return name.size() >= 2 && (name[0] == 'z' || name[0] == 'Z') && name[1] == ':';
}

bool IsWindowsName(const std::string& name) {
  return name.size() >= 3 && name[0] >= 'A' && name[0] <= 'Z' && name[1] == ':' &&
         name[2] == '\\' && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MakeNames(fuzzenv::Root());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& root = fuzzenv::Root();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // As a Windows name. A name with a drive other than Z: stays inside that drive's folder; names
  // without a drive lie on Z:, where the run's current folder is.
  std::string host = platform::HostPath(bytes);
  if (!host.empty()) {
    if (!Plain(host)) abort();
    bool on_a_drive = bytes.size() >= 2 && bytes[1] == ':' && !OnZ(bytes);
    if (on_a_drive && host.compare(0, root.size() + 1, root + "/") != 0) abort();
    std::string name = platform::WindowsName(host);
    if (!IsWindowsName(name)) abort();
    if (platform::HostPath(name) != host) abort();
  }

  // As a host path: an empty one or one with a NUL byte has no Windows name; UTF-8 text that
  // Windows-1252 can hold has one. Other bytes have none ("") unless ".." takes away the
  // components that hold them ("\x9d/.." is the current folder).
  std::string name = platform::WindowsName(bytes);
  std::string cp1252;
  if (bytes.empty() || bytes.find('\0') != std::string_view::npos) {
    if (!name.empty()) abort();
  } else if (platform::Utf8ToCp1252Exact(bytes, &cp1252)) {
    if (!IsWindowsName(name)) abort();
  } else if (!name.empty() && !IsWindowsName(name)) {
    abort();
  }
  return 0;
}
