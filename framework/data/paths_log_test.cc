// Paths, the line and name helpers, and the activity log.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/data/data_test_util.h"
#include "framework/platform/paths.h"
#include "tests/support/test_env.h"

namespace datatest {
namespace {

// A name holding a colon comes back as it is; any other is joined to the run path with one
// backslash and is not trimmed, so "\People" gives a doubled backslash and "" gives the run path
// with a trailing one. Each name is asked twice, so that an answer kept from the first call must
// match it.
TEST(ResolveDatabankPath, NamesResolveBelowTheRunPathUnlessTheyHoldAColon) {
  struct Case {
    std::string name;
    std::string path;
  } cases[] = {
      {"C:\\FileLoc", "C:\\FileLoc"},
      {"People", "C:\\Program\\People"},
      {"Game\\People", "C:\\Program\\Game\\People"},
      {"\\People", "C:\\Program\\\\People"},
      {"", "C:\\Program\\"},
      {"D:\\x", "D:\\x"},
      {" People ", "C:\\Program\\ People "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Data::ResolveDatabankPath(c.name), c.path) << c.name;
    EXPECT_EQ(Data::ResolveDatabankPath(c.name), c.path) << "again: " << c.name;
  }
  // With caching off, every name must still resolve to the same path.
  Data::SetCachingOff(true);
  for (const Case& c : cases) EXPECT_EQ(Data::ResolveDatabankPath(c.name), c.path) << c.name;
}

// The second name must not get the first name's answer: what one resolution keeps serves its own
// name only.
TEST(ResolveDatabankPath, FirstResolutionLeavesTheMemoOfItsOwnName) {
  EXPECT_EQ(Data::ResolveDatabankPath("People"), "C:\\Program\\People");
  EXPECT_EQ(Data::ResolveDatabankPath("C:\\FileLoc"), "C:\\FileLoc");
  EXPECT_EQ(Data::RunPath(), "C:\\Program");
}

// Resolving any name starts databank access; with no master databank at C:\FileLoc, the temp
// folder comes from Temp and is written there as a single CR LF line.
TEST(InitDatabankAccess, TempDirComesFromTempAndIsWrittenIntoTheMasterDatabank) {
  Data::ResolveDatabankPath("x");
  EXPECT_EQ(Data::TempDir(), "C:\\Temp");
  EXPECT_EQ(ReadFile("C:\\FileLoc"), "Temporary path=C:\\Temp\r\n");
}

// A temporary path already in the master databank is used, despite the blanks around "=" and a ZUN
// variable, and the file stays byte for byte as it was.
TEST(InitDatabankAccess, TempDirFromTheMasterDatabankWinsOverTheEnvironment) {
  WriteFile("C:\\FileLoc", "Temporary path = C:\\Elsewhere\r\n");
  setenv("ZUN", "/nowhere", 1);
  Data::ResolveDatabankPath("x");
  EXPECT_EQ(Data::TempDir(), "C:\\Elsewhere");
  EXPECT_EQ(ReadFile("C:\\FileLoc"), "Temporary path = C:\\Elsewhere\r\n");
}

// ZUN, when set, is taken before Temp, and the folder it names is recorded in the master databank.
TEST(InitDatabankAccess, ZunVariableComesBeforeTemp) {
  setenv("ZUN", "D:\\Swap", 1);
  Data::ResolveDatabankPath("x");
  EXPECT_EQ(Data::TempDir(), "D:\\Swap");
  EXPECT_EQ(ReadFile("C:\\FileLoc"), "Temporary path=D:\\Swap\r\n");
}

// A value of only blanks counts as no value: its line is rewritten with the chosen folder while
// the other lines stay in place.
TEST(InitDatabankAccess, BlankTemporaryPathCountsAsMissingAndIsReplaced) {
  WriteFile("C:\\FileLoc", "Other=1\r\nTemporary path=   \r\n");
  Data::ResolveDatabankPath("x");
  EXPECT_EQ(Data::TempDir(), "C:\\Temp");
  EXPECT_EQ(ReadFile("C:\\FileLoc"), "Other=1\r\nTemporary path=C:\\Temp\r\n");
}

// The last two log lines are the settings line, spelled as the code writes it, and a line of three
// blanks.
TEST(InitDatabankAccess, LogsTheSettingsWhenLoggingIsOn) {
  StartLog();
  Data::InitDatabankAccess();
  std::vector<std::string> texts = LogTexts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[texts.size() - 2],
            "Innitialized databank access with tempdir [C:\\Temp], runpath [C:\\Program]");
  EXPECT_EQ(texts.back(), "   ");
}

TEST(InitDatabankAccess, TempFolderOthersCanWriteGivesWayToAPrivateOneAndSaysSo) {
  // A shared temp folder such as /tmp: another user could plant the files kept there.
  chmod(testenv::Host("C:\\Temp").c_str(), 01777);
  StartLog();
  Data::InitDatabankAccess();
  // The private folder is named zun- plus the effective user id, so one user finds the same folder
  // on each run; it must be made with mode 0700.
  const std::string own = "C:\\Temp\\zun-" + std::to_string(geteuid());
  EXPECT_EQ(Data::TempDir(), own);
  struct stat st;
  ASSERT_EQ(stat(testenv::Host(own).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The folder chosen is recorded; every run makes the same private choice from it.
  EXPECT_EQ(ReadFile("C:\\FileLoc"), "Temporary path=C:\\Temp\r\n");
  // Three lines from the end, the warning comes before the settings line, which names the private
  // folder.
  std::vector<std::string> texts = LogTexts();
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[texts.size() - 3],
            "Temp folder [C:\\Temp] can be written by others; using [" + own + "] instead");
  EXPECT_EQ(texts[texts.size() - 2],
            "Innitialized databank access with tempdir [" + own + "], runpath [C:\\Program]");
}

// Each call appends one line: a date of two, two and four digits, the time, an optional fraction
// of a second, a bar, a blank and the text, ended by CR LF.
TEST(WriteDatabankLog, LineHoldsDateTimeFractionBarAndText) {
  Data::WriteDatabankLog("hello = world");
  Data::WriteDatabankLog("second");
  std::string log = ReadFile("C:\\Program\\Database_IO.log");
  std::regex line(
      "\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d(\\.0*\\d{1,7})?\\| hello = world\r\n"
      "\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d(\\.0*\\d{1,7})?\\| second\r\n");
  EXPECT_TRUE(std::regex_match(log, line)) << log;
}

// Each later start with keep moves the current log to Database_IO.log.x, replacing the older one
// there, so after three starts .x holds only the second log and the current log holds only
// "third".
TEST(StartDatabankLog, KeepPreviousKeepsOneGeneration) {
  Data::StartDatabankLog(true);  // no log yet: only switches logging on
  EXPECT_FALSE(Exists("C:\\Program\\Database_IO.log.x"));
  Data::WriteDatabankLog("first");
  Data::StartDatabankLog(true);
  Data::WriteDatabankLog("second");
  Data::StartDatabankLog(true);
  Data::WriteDatabankLog("third");
  EXPECT_NE(ReadFile("C:\\Program\\Database_IO.log.x").find("| second\r\n"), std::string::npos);
  EXPECT_EQ(ReadFile("C:\\Program\\Database_IO.log.x").find("first"), std::string::npos);
  EXPECT_EQ(LogTexts(), std::vector<std::string>{"third"});
}

// Starting without keep removes the current log and leaves no .x copy behind.
TEST(StartDatabankLog, WithoutKeepDeletesTheOldLog) {
  Data::WriteDatabankLog("old");
  Data::StartDatabankLog(false);
  EXPECT_FALSE(Exists("C:\\Program\\Database_IO.log"));
  EXPECT_FALSE(Exists("C:\\Program\\Database_IO.log.x"));
}

// The line splits at its first "=", and only blanks are trimmed, so tabs stay; a line without "="
// has an empty key and its trimmed whole as its value.
TEST(LineHelpers, KeyAndValueOfLine) {
  struct Case {
    std::string line, key, value;
  } cases[] = {
      {"a=1", "a", "1"},
      {"  Key  =  some value  ", "Key", "some value"},
      {"=x", "", "x"},
      {"f=x=1", "f", "x=1"},
      {"no equals here  ", "", "no equals here"},
      {"\ttab\t=\tv\t", "\ttab\t", "\tv\t"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Data::KeyOfLine(c.line), c.key) << c.line;
    EXPECT_EQ(Data::ValueOfLine(c.line), c.value) << c.line;
  }
}

// The digits after the leading text are read: a minus sign counts, halves round to even (2.5 gives
// 2, 3.5 gives 4), "x1.2.3" gives 1, a value past int32 gives 0, and so does a "#" before the
// digits.
TEST(LineHelpers, NumberAfterLetters) {
  struct Case {
    std::string text;
    int32_t number;
  } cases[] = {
      {"Object12", 12}, {"Object", 0},
      {"", 0},          {"abc 7", 7},
      {"x-3", -3},      {"x2.5", 2},
      {"x3.5", 4},      {"a_b[c]~12", 12},
      {"x1.2.3", 1},    {"x99999999999", 0},
      {"12", 12},       {"W1y", 1},
      {"Name#5", 0},    {"x2147483647", 2147483647},
  };
  for (const Case& c : cases) EXPECT_EQ(Data::NumberAfterLetters(c.text), c.number) << c.text;
}

// The folder may end with a backslash or not; the answer joins it to the lowest number from 1 up
// that names no file.
TEST(LineHelpers, NextFreeNumberedNameSkipsExistingFiles) {
  std::filesystem::create_directories(platform::HostPath("C:\\Numbers"));
  EXPECT_EQ(Data::NextFreeNumberedName("C:\\Numbers"), "C:\\Numbers\\1");
  WriteFile("C:\\Numbers\\1", "");
  WriteFile("C:\\Numbers\\2", "");
  EXPECT_EQ(Data::NextFreeNumberedName("C:\\Numbers\\"), "C:\\Numbers\\3");
}

}  // namespace
}  // namespace datatest
