/*
 * Checks the usage logs by reading, through testenv::Host, the host file behind each Windows-style
 * name and matching its lines against a date-and-time stamp. The cases cover how WriteUsageLog
 * turns a name into a path, empty records and records that span lines, AppendLine, how StartCfpLog
 * keeps or drops the ".x" generation, and queue operations that write to "CFP_use.log" only after
 * StartCfpLog switches it on. Unless a case sets it, the program folder is "C:\Program".
 */
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "framework/file/file.h"
#include "framework/platform/files.h"
#include "framework/platform/paths.h"
#include "tests/support/test_env.h"

namespace {

// date, blank, time with its fraction, "| "
const char kStamp[] = R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d(\.0*\d{1,7})?\| )";

// The text goes into the pattern unescaped, so it is matched as a regular expression; the texts
// used here hold no special characters, and the anchors make stamp and text fill the whole line.
bool IsRecord(const std::string& line, const std::string& text) {
  return std::regex_match(line, std::regex(std::string("^") + kStamp + text + "$"));
}

TEST(WriteUsageLog, AppendsOneRecordToTheNamedLogInTheProgramFolder) {
  File::WriteUsageLog("CFP_use.log", "first");
  File::WriteUsageLog("CFP_use.log", "second");
  std::string bytes = testenv::ReadHostFile(testenv::Host("C:\\Program\\CFP_use.log"));
  size_t split = bytes.find("\r\n");
  ASSERT_NE(split, std::string::npos);
  EXPECT_TRUE(IsRecord(bytes.substr(0, split), "first")) << bytes;
  // The second record starts after the first CR LF and stops before its own: for "A\r\nB\r\n",
  // size 6 and split 1 give substr(3, 6 - 1 - 4 = 1), which is "B".
  EXPECT_TRUE(IsRecord(bytes.substr(split + 2, bytes.size() - split - 4), "second")) << bytes;
  EXPECT_TRUE(bytes.ends_with("second\r\n"));
}

TEST(WriteUsageLog, NamesBecomePathsByColonAndDot) {
  platform::CreateFolder("C:\\Logs");
  platform::CreateFolder("C:\\Prog.d");
  struct Case {
    const char* program_folder;
    const char* name;
    const char* file;
  } cases[] = {
      {"C:\\Program", "word", "C:\\Program\\word.log"},
      {"C:\\Program", "C:\\Logs\\bare", "C:\\Logs\\bare.log"},
      {"C:\\Program", "C:\\Logs\\named.txt", "C:\\Logs\\named.txt"},
      // A dot anywhere in the path, even in a folder name, keeps ".log" away.
      {"C:\\Prog.d", "word", "C:\\Prog.d\\word"},
      // A program at a drive's root: one backslash between folder and name.
      {"C:\\", "word", "C:\\word.log"},
  };
  for (const Case& c : cases) {
    platform::SetProgramForTesting(c.program_folder, "TestProgram");
    File::WriteUsageLog(c.name, "x");
    std::string bytes = testenv::ReadHostFile(testenv::Host(c.file));
    // Each case names a different file, so the file read back holds only this record, and dropping
    // its last two bytes removes the CR LF.
    EXPECT_TRUE(IsRecord(bytes.substr(0, bytes.size() - 2), "x")) << c.name << ": " << bytes;
  }
}

TEST(WriteUsageLog, TextWithLineBreaksRunsOverSeveralLinesDatedOnce) {
  File::WriteUsageLog("CFP_use.log", "a\r\nb");
  std::string bytes = testenv::ReadHostFile(testenv::Host("C:\\Program\\CFP_use.log"));
  size_t split = bytes.find("\r\n");
  EXPECT_TRUE(IsRecord(bytes.substr(0, split), "a")) << bytes;
  EXPECT_EQ(bytes.substr(split), "\r\nb\r\n");
}

TEST(WriteUsageLog, EmptyTextLeavesOnlyTheStamp) {
  File::WriteUsageLog("CFP_use.log", "");
  std::string bytes = testenv::ReadHostFile(testenv::Host("C:\\Program\\CFP_use.log"));
  EXPECT_TRUE(IsRecord(bytes.substr(0, bytes.size() - 2), "")) << bytes;
  EXPECT_TRUE(bytes.ends_with("| \r\n"));
}

TEST(AppendLine, CreatesTheFileAndAppendsTheLineWithCrLf) {
  File::AppendLine("notes.txt", "one");
  File::AppendLine("C:\\Program\\notes.txt", "two");
  EXPECT_EQ(testenv::ReadHostFile(testenv::Host("C:\\Program\\notes.txt")), "one\r\ntwo\r\n");
}

// Keeping moves the current log to ".x" and replaces an older ".x", or removes ".x" when there is
// no current log; dropping deletes the current log and leaves ".x" alone. No case leaves a log
// file, so the first record written creates it.
TEST(StartCfpLog, KeepsOrDropsThePreviousLog) {
  struct Case {
    bool keep;
    const char* log_before;  // nullptr: no file
    const char* x_before;
    const char* log_after;
    const char* x_after;
  } cases[] = {
      {true, "current", "older", nullptr, "current"},
      {true, nullptr, "older", nullptr, nullptr},
      {false, "current", "older", nullptr, "older"},
      {false, nullptr, nullptr, nullptr, nullptr},
  };
  std::string log = testenv::Host("C:\\Program\\CFP_use.log");
  for (const Case& c : cases) {
    std::remove(log.c_str());
    std::remove((log + ".x").c_str());
    if (c.log_before) testenv::WriteHostFile(log, c.log_before);
    if (c.x_before) testenv::WriteHostFile(log + ".x", c.x_before);
    File::StartCfpLog(c.keep);
    EXPECT_EQ(platform::FileExists("C:\\Program\\CFP_use.log"), c.log_after != nullptr);
    EXPECT_EQ(platform::FileExists("C:\\Program\\CFP_use.log.x"), c.x_after != nullptr);
    if (c.x_after) {
      EXPECT_EQ(testenv::ReadHostFile(log + ".x"), c.x_after);
    }
  }
}

TEST(StartCfpLog, QueueOperationsWriteNoLogBeforeItAndLogAfterIt) {
  File::WriteEntry("q.POF", "hello");
  File::ReadTopEntry("q.POF");
  File::DeleteTopEntry("q.POF");
  EXPECT_FALSE(platform::FileExists("C:\\Program\\CFP_use.log"));
  File::StartCfpLog(false);
  File::WriteEntry("q.POF", "hello");
  EXPECT_TRUE(platform::FileExists("C:\\Program\\CFP_use.log"));
}

}  // namespace
