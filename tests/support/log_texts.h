// The records of the framework's usage logs as tests read them.
#pragma once
#include <string>
#include <vector>

namespace testenv {

// The texts of a usage log's records (the log's Windows name), one per line, each without the
// date and time that stand before its "| "; none when the log is missing.
std::vector<std::string> LogRecordTexts(const std::string& windows_name);
// The same texts in one string, each ending in "\n".
std::string LogRecordLines(const std::string& windows_name);

}  // namespace testenv
