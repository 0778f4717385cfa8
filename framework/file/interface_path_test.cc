/*
 * Checks how interface names resolve and are memoised, how the temp dir for swap files is chosen,
 * recorded in C:\FileLoc and logged, how swap names are built, and what TrimLineBreaks keeps. The
 * expected values assume a program folder of C:\Program and a temp folder of C:\Temp.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/file/file.h"
#include "framework/platform/files.h"
#include "framework/platform/paths.h"
#include "tests/support/test_env.h"

namespace {

TEST(ResolveInterfacePath, NamesLieInTheProgramFolderAndPathsStayAsTheyAre) {
  EXPECT_EQ(File::ResolveInterfacePath("in.POF"), "C:\\Program\\in.POF");
  EXPECT_EQ(File::ResolveInterfacePath("C:\\Queues\\in.POF"), "C:\\Queues\\in.POF");
  // "D:x" holds a colon, so it counts as a path even without a backslash and is returned
  // unchanged.
  EXPECT_EQ(File::ResolveInterfacePath("D:x"), "D:x");
  // With the program folder at a drive root, InProgramFolder adds no second backslash, giving
  // C:\root.POF; root.POF is a new name, so the memo does not answer it.
  platform::SetProgramForTesting("C:\\", "TestProgram");
  EXPECT_EQ(File::ResolveInterfacePath("root.POF"), "C:\\root.POF");
}

TEST(ResolveInterfacePath, SameArgumentTwiceAnswersFromTheMemo) {
  EXPECT_EQ(File::ResolveInterfacePath("in.POF"), "C:\\Program\\in.POF");
  // The memo compares only the argument with memo_input, so moving the program folder does not
  // change the answer for a name already resolved.
  platform::SetProgramForTesting("C:\\Elsewhere", "TestProgram");
  // The memo still holds the first answer; another name is resolved afresh.
  EXPECT_EQ(File::ResolveInterfacePath("in.POF"), "C:\\Program\\in.POF");
  EXPECT_EQ(File::ResolveInterfacePath("out.POF"), "C:\\Elsewhere\\out.POF");
}

TEST(ResolveInterfacePath, MemoBelongsToTheLastNameEvenWhenTheSetUpLogs) {
  File::StartCfpLog(false);
  // The first resolution sets up the temp dir, which writes log records through the resolver.
  EXPECT_EQ(File::ResolveInterfacePath("in.POF"), "C:\\Program\\in.POF");
  EXPECT_EQ(File::ResolveInterfacePath("CFP_use.log"), "C:\\Program\\CFP_use.log");
  // In the set-up, the log resolves CFP_use.log while in.POF is being resolved.
  // ResolveInterfacePath stores memo_input again afterwards, so the memo pairs in.POF with its own
  // result and not with the log's name.
  EXPECT_EQ(File::ResolveInterfacePath("in.POF"), "C:\\Program\\in.POF");
}

TEST(InitInterfaceFileAccess, TakesTempFromTheEnvironmentAndRecordsIt) {
  File::InitInterfaceFileAccess();
  EXPECT_EQ(File::InterfaceTempDir(), "C:\\Temp");
  Data::ClearCaches();
  // The caches are cleared before the query, so it reads the Temporary path that the set-up wrote,
  // because the databank held none.
  EXPECT_EQ(Data::Query("C:\\FileLoc", "Temporary path"), "C:\\Temp");
}

TEST(InitInterfaceFileAccess, ZunComesBeforeTemp) {
  // With both ZUN and the temp folder of the environment available, ZUN is taken.
  setenv("ZUN", "C:\\ZunTemp", 1);
  File::InitInterfaceFileAccess();
  EXPECT_EQ(File::InterfaceTempDir(), "C:\\ZunTemp");
}

TEST(InitInterfaceFileAccess, TheMasterDatabankEntryWinsAndStaysAsItIs) {
  // A Temporary path already in C:\FileLoc wins over ZUN. Since the databank had one, Data::Set is
  // skipped and the file keeps its exact bytes.
  testenv::WriteHostFile(testenv::Host("C:\\FileLoc"), "Temporary path = C:\\Shared\r\n");
  setenv("ZUN", "C:\\ZunTemp", 1);
  File::InitInterfaceFileAccess();
  EXPECT_EQ(File::InterfaceTempDir(), "C:\\Shared");
  EXPECT_EQ(testenv::ReadHostFile(testenv::Host("C:\\FileLoc")), "Temporary path = C:\\Shared\r\n");
}

TEST(InitInterfaceFileAccess, LogsTheTempDirAndABlankRecord) {
  File::StartCfpLog(false);
  File::InitInterfaceFileAccess();
  std::string log = testenv::ReadHostFile(testenv::Host("C:\\Program\\CFP_use.log"));
  // The set-up's last record is the three blanks, shown after the "| " separator as four spaces
  // before CR LF.
  EXPECT_TRUE(std::regex_search(
      log, std::regex(R"(\| Innitialized interface file access with tempdir \[C:\\Temp\]\r\n)"
                      R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d(\.\d+)?\|    \r\n$)")))
      << log;
}

TEST(InitInterfaceFileAccess, TempFolderOthersCanWriteGivesWayToAPrivateOneAndSaysSo) {
  // Queue and swap files planted in a shared folder could jam or hang the programs.
  chmod(testenv::Host("C:\\Temp").c_str(), 0777);
  File::StartCfpLog(false);
  File::InitInterfaceFileAccess();
  // ChoosePrivateTempFolder gives "zun-" plus the effective user ID inside the shared folder. Swap
  // names use it, while C:\FileLoc records the folder that was named, not the private one.
  const std::string own = "C:\\Temp\\zun-" + std::to_string(geteuid());
  EXPECT_EQ(File::InterfaceTempDir(), own);
  EXPECT_TRUE(File::MakeSwapName("C:\\Queues\\x.POF").starts_with(own + "\\CFP.x.POF."));
  Data::ClearCaches();
  EXPECT_EQ(Data::Query("C:\\FileLoc", "Temporary path"), "C:\\Temp");
  std::string log = testenv::ReadHostFile(testenv::Host("C:\\Program\\CFP_use.log"));
  // The choice's note is logged before the line that names the temp dir.
  EXPECT_NE(log.find("| Temp folder [C:\\Temp] can be written by others; using [" + own +
                     "] instead\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("| Innitialized interface file access with tempdir [" + own + "]\r\n"),
            std::string::npos)
      << log;
}

TEST(MakeSwapName, NamesTheQueueFileWithTryNumberAndRandomHexInTheTempDir) {
  File::InitInterfaceFileAccess();
  // The try number is 1 in an empty temp dir, and the random part is printed by %lX: uppercase,
  // without leading zeros, at most three digits.
  std::regex first(R"(^C:\\Temp\\CFP\.x\.POF\.1\.(0|[1-9A-F][0-9A-F]{0,2})\.TMP$)");
  for (int i = 0; i < 50; ++i) {
    std::string name = File::MakeSwapName("C:\\Queues\\x.POF");
    EXPECT_TRUE(std::regex_match(name, first)) << name;
  }
}

TEST(MakeSwapName, TakesTheNextTryNumberWhenEveryNameOfATryExists) {
  File::InitInterfaceFileAccess();
  char hex[8];
  // All 4096 random parts of try 1 exist, so every pick of n = 1 is taken and MakeSwapName moves
  // on to n = 2.
  for (int r = 0; r <= 0xFFF; ++r) {
    std::snprintf(hex, sizeof hex, "%X", r);
    testenv::WriteHostFile(testenv::Host("C:\\Temp\\CFP.x.POF.1." + std::string(hex) + ".TMP"), "");
  }
  std::string name = File::MakeSwapName("C:\\Queues\\x.POF");
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(^C:\\Temp\\CFP\.x\.POF\.2\.[0-9A-F]+\.TMP$)")))
      << name;
}

TEST(TrimLineBreaks, DropsOneBreakAtEachEndThenBlanks) {
  struct Case {
    const char* text;
    const char* trimmed;
  } cases[] = {
      {"\r\nEnd turn\r\n", "End turn"},
      {"\r\n\r\nx\r\n\r\n", "\r\nx\r\n"},
      {"  a b  ", "a b"},
      {"\r\n  x  \r\n", "x"},
      {"x\r\n ", "x\r\n"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(File::TrimLineBreaks(c.text), c.trimmed) << c.text;
}

}  // namespace
