// Helpers for the console's tests: a router queue and a local ID in the test's own ZUN_ROOT, and
// readers for queue files and usage logs.
#pragma once
#include <regex>
#include <string>
#include <vector>

#include "framework/data/data.h"
#include "framework/status/status.h"
#include "tests/support/test_env.h"

namespace iotest {

inline constexpr char kRouterQueue[] = "C:\\Temp\\router.POF";
inline constexpr char kLocalID[] = "10.0.0.1";

inline void RegisterRouterQueue() {
  Data::Set("C:\\FileLoc", "ZUNC PO Input", kRouterQueue);
}

inline void SetLocalID(const std::string& id) {
  STATUS::LocateStatusDatabank();
  Data::Set(STATUS::StatusDatabankPath(), "Local ID", id);
}

// The texts of the entries of a queue file, each text line followed by CR LF.
inline std::vector<std::string> EntryTexts(const std::string& windows_name) {
  const std::string bytes = testenv::ReadHostFile(testenv::Host(windows_name));
  std::vector<std::string> texts;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(start, end - start);
    start = end + 2;
    if (line.compare(0, 3, "---") == 0) {
      texts.emplace_back();
    } else if (!texts.empty()) {
      texts.back() += line + "\r\n";
    }
  }
  return texts;
}

// The texts of a usage log's records; a record that spans lines keeps its CR LF.
inline std::vector<std::string> LogTexts(const std::string& windows_name) {
  static const std::regex kStamp(R"(^\d\d-\d\d-\d{4} \d\d:\d\d:\d\d(\.\d+)?\| )");
  const std::string bytes = testenv::ReadHostFile(testenv::Host(windows_name));
  std::vector<std::string> texts;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(start, end - start);
    start = end + 2;
    std::smatch match;
    if (std::regex_search(line, match, kStamp)) {
      texts.push_back(line.substr(match.length()));
    } else if (!texts.empty()) {
      texts.back() += "\r\n" + line;
    }
  }
  return texts;
}

}  // namespace iotest
