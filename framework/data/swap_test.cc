// Swap files: their names, the wait for a swap file in place and its timeout.
#include <errno.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/data/data_test_util.h"
#include "framework/platform/fault_injection.h"
#include "framework/platform/paths.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace datatest {
namespace {

void MakeFolder(const std::string& windows_name) {
  std::filesystem::create_directories(platform::HostPath(windows_name));
}

TEST(AllocateSwap, NamesTheSwapFileAfterFolderAndFile) {
  MakeFolder("C:\\Game");
  MakeFolder("D:\\");
  WriteFile("C:\\FileLoc", "");
  WriteFile("C:\\Game\\People", "");
  WriteFile("C:\\Program\\People", "");
  WriteFile("D:\\People", "");
  struct Case {
    const char* databank;
    const char* swap;
  } cases[] = {
      {"C:\\FileLoc", "C:\\Temp\\DSP.Root.FileLoc.TMP"},
      {"C:\\Game\\People", "C:\\Temp\\DSP.Game.People.TMP"},
      {"c:\\game\\PEOPLE", "C:\\Temp\\DSP.game.People.TMP"},  // the file's name as stored
      // A databank not made yet: the name given, so every writer of it finds the same swap name.
      {"C:\\Game\\Missing", "C:\\Temp\\DSP.Game.Missing.TMP"},
      {"People", "C:\\Temp\\DSP.Root.People.TMP"},
      // Right in a drive's root: no colon inside the swap file's name.
      {"D:\\People", "C:\\Temp\\DSP.Root.People.TMP"},
  };
  for (const Case& c : cases) EXPECT_EQ(Data::AllocateSwap(c.databank), c.swap) << c.databank;
}

TEST(AllocateSwap, WithoutASwapFileReturnsAtOnceAndLogsOneLine) {
  StartLog();
  std::string swap = Data::AllocateSwap("C:\\Game\\People");
  EXPECT_EQ(LogTexts(), Texts{"Database [C:\\Game\\People] ==>> allocated swap [" + swap + "]"});
  EXPECT_FALSE(Exists(swap));
}

TEST(AllocateSwap, StaleSwapFileIsRemovedAfterSevenSecondsWithWaitingLines) {
  MakeFolder("C:\\Game");
  WriteFile("C:\\Game\\People", "");
  StartLog();
  const std::string swap = "C:\\Temp\\DSP.Game.People.TMP";
  WriteFile(swap, "old content\r\n");
  EXPECT_EQ(Data::AllocateSwap("C:\\Game\\People"), swap);
  EXPECT_FALSE(Exists(swap));
  Texts texts = LogTexts();
  int waiting = 0;
  for (const std::string& text : texts)
    if (text == "!!! Swap conflict [" + swap + "] Waiting...") ++waiting;
  EXPECT_GE(waiting, 6);
  EXPECT_LE(waiting, 9);
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[texts.size() - 2], "!!! Swap conflict [" + swap + "] TIMEOUT. File removed.");
  EXPECT_EQ(texts.back(), "Database [C:\\Game\\People] ==>> allocated swap [" + swap + "]");
}

TEST(AllocateSwap, TimeoutLineIsWrittenWithLoggingOff) {
  Data::InitDatabankAccess();
  const std::string swap = "C:\\Temp\\DSP.Root.FileLoc.TMP";
  WriteFile(swap, "");
  EXPECT_EQ(Data::AllocateSwap("C:\\FileLoc"), swap);
  EXPECT_EQ(LogTexts(), Texts{"!!! Swap conflict [" + swap + "] TIMEOUT. File removed."});
}

TEST(AllocateSwap, ReturnsWhenTheOtherWriterDeletesItsSwapFile) {
  MakeFolder("C:\\Game");
  WriteFile("C:\\Game\\People", "");
  StartLog();
  const std::string swap = "C:\\Temp\\DSP.Game.People.TMP";
  int child = SpawnSwapHolder(swap);
  EXPECT_EQ(Data::AllocateSwap("C:\\Game\\People"), swap);
  EXPECT_EQ(child::Wait(child), 0);
  for (const std::string& text : LogTexts()) EXPECT_EQ(text.find("TIMEOUT"), std::string::npos);
  EXPECT_EQ(LogTexts().back(), "Database [C:\\Game\\People] ==>> allocated swap [" + swap + "]");
}

TEST(AllocateSwap, SetWaitsForTheSwapFileOfAnotherWriter) {
  WriteFile("C:\\Program\\People", "k=1\r\nz=2\r\n");
  const std::string swap = "C:\\Temp\\DSP.Root.People.TMP";
  StartLog();
  int child = SpawnSwapHolder(swap);
  Data::Set("People", "k", "longer");
  EXPECT_EQ(child::Wait(child), 0);
  EXPECT_EQ(ReadFile("C:\\Program\\People"), "z=2\r\nk=longer\r\n");
  EXPECT_FALSE(Exists(swap));
}

TEST(StaleSwapFile, TakesThePlaceOfAMissingDatabankInsteadOfBeingDeleted) {
  // A writer of an earlier kind died after moving the databank aside: the swap file holds its only
  // full copy. The next write waits as for any stale swap file, then works on that copy.
  Data::InitDatabankAccess();
  const std::string swap = "C:\\Temp\\DSP.Program.People.TMP";
  WriteFile(swap, "k=old\r\nz=1\r\n");
  Data::Set(kBank, "j", "v");
  EXPECT_EQ(ReadFile(kBank), "k=old\r\nz=1\r\nj=v\r\n");
  EXPECT_FALSE(Exists(swap));
  EXPECT_EQ(LogTexts(), Texts{"!!! Swap conflict [" + swap + "] TIMEOUT. File removed."});
}

TEST(StaleSwapFile, ThatCannotBeRemovedEndsTheWaitAndSkipsTheRewrite) {
  const std::string before = "k=1\r\nz=2\r\n";
  WriteFile(kBank, before);
  Data::InitDatabankAccess();
  const std::string swap = "C:\\Temp\\DSP.Program.People.TMP";
  WriteFile(swap, "");
  // As in a temp dir where this user may not delete: every unlink fails.
  platform::FailNthCall(platform::sys::Call::kUnlink, 1, EACCES, true);
  Data::Set(kBank, "k", "longer");
  platform::StopFailingCalls();
  EXPECT_EQ(ReadFile(kBank), before);
  EXPECT_TRUE(Exists(swap));
  EXPECT_EQ(LogTexts(), Texts{"!!! Swap conflict [" + swap + "] TIMEOUT. File cannot be removed."});
}

}  // namespace
}  // namespace datatest
