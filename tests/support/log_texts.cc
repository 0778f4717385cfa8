/*
 * Splits a usage log read from the host at CR LF and keeps the text after each line's first "| ";
 * a line without one is kept whole.
 */
#include "tests/support/log_texts.h"

#include "tests/support/test_env.h"

namespace testenv {

std::vector<std::string> LogRecordTexts(const std::string& windows_name) {
  const std::string log = ReadHostFile(Host(windows_name));
  std::vector<std::string> texts;
  for (size_t start = 0; start < log.size();) {
    size_t end = log.find("\r\n", start);
    // A last line without CR LF is still a record; an empty or missing log gives none.
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    const size_t bar = line.find("| ");
    texts.push_back(bar == std::string::npos ? line : line.substr(bar + 2));
    start = end + 2;
  }
  return texts;
}

std::string LogRecordLines(const std::string& windows_name) {
  std::string lines;
  for (const std::string& text : LogRecordTexts(windows_name)) lines += text + "\n";
  return lines;
}

}  // namespace testenv
