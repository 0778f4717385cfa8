// Small helpers shared by the STATUS tests.
#pragma once
#include <string>

#include "framework/status/status.h"
#include "tests/support/log_texts.h"
#include "tests/support/test_env.h"

namespace status_test {

inline const char kStatus[] = "C:\\Temp\\STATUS";

// Points the master databank at C:\Temp\STATUS and gives that databank these bytes.
inline void SetStatus(const std::string& bytes) {
  testenv::WriteHostFile(testenv::Host("C:\\FileLoc"), std::string("STATUS=") + kStatus + "\r\n");
  testenv::WriteHostFile(testenv::Host(kStatus), bytes);
}

// Makes this test process the live program behind the app's registration, as a running program
// holds its running lock; false when another live program holds it.
inline bool HoldRunning(const std::string& app) {
  return STATUS::ClaimOneCopy(app);
}

inline std::string StatusBytes() {
  return testenv::ReadHostFile(testenv::Host(kStatus));
}

// The texts of the STATUS.log records, one per record line, without date and time.
inline std::string LogTexts(const std::string& program_folder = "C:\\Program") {
  return testenv::LogRecordLines(program_folder + "\\STATUS.log");
}

inline int CountLogTexts(const std::string& line) {
  std::string texts = LogTexts();
  int count = 0;
  for (size_t at = 0; (at = texts.find(line, at)) != std::string::npos; ++at) ++count;
  return count;
}

}  // namespace status_test
