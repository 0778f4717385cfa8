// Helpers for the console's tests: a router queue and a local ID in the test's own ZUN_ROOT, and
// readers for queue files and usage logs.
#pragma once
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "framework/data/data.h"
#include "framework/status/status.h"
#include "tests/support/test_env.h"

namespace iotest {

inline constexpr char kRouterQueue[] = "C:\\Temp\\router.POF";
inline constexpr char kCityQueue[] = "C:\\Temp\\city.POF";
inline constexpr char kLocalID[] = "10.0.0.1";

inline void RegisterRouterQueue() {
  Data::Set("C:\\FileLoc", "ZUNC PO Input", kRouterQueue);
}

inline void SetLocalID(const std::string& id) {
  STATUS::LocateStatusDatabank();
  Data::Set(STATUS::StatusDatabankPath(), "Local ID", id);
}

// A computer with the local ID kLocalID, the router's input queue kRouterQueue and the city's
// input queue kCityQueue registered.
class ConsoleTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterRouterQueue();
    SetLocalID(kLocalID);
    Data::Set("C:\\FileLoc", "Vorrik City interface", kCityQueue);
  }
};

// The lines of a file, each without its CR LF. A last line without CR LF is marked, so that a
// comparison with lines as they should be fails.
inline std::vector<std::string> Lines(const std::string& windows_name) {
  const std::string bytes = testenv::ReadHostFile(testenv::Host(windows_name));
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start) + "<no CR LF at the end>");
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The texts of the entries of a queue file, each text line followed by CR LF.
inline std::vector<std::string> EntryTexts(const std::string& windows_name) {
  std::vector<std::string> texts;
  for (const std::string& line : Lines(windows_name)) {
    if (line.compare(0, 3, "---") == 0) {
      texts.emplace_back();
    } else if (!texts.empty()) {
      texts.back() += line + "\r\n";
    }
  }
  return texts;
}

// The texts of a usage log's records; a record that spans lines keeps its CR LF. Each record
// begins with the date, a blank, the time with its fraction and "| "; a first line without them
// is returned marked.
inline std::vector<std::string> LogTexts(const std::string& windows_name) {
  static const std::regex kStamp(R"(^\d\d-\d\d-\d{4} \d\d:\d\d:\d\d(\.\d+)?\| )");
  std::vector<std::string> texts;
  for (const std::string& line : Lines(windows_name)) {
    std::smatch match;
    if (std::regex_search(line, match, kStamp)) {
      texts.push_back(line.substr(match.length()));
    } else if (!texts.empty()) {
      texts.back() += "\r\n" + line;
    } else {
      texts.push_back("<no date and time> " + line);
    }
  }
  return texts;
}

}  // namespace iotest
