#include "framework/platform/process.h"
#include "framework/platform/event_loop.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "framework/platform/files.h"
#include "framework/platform/paths.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Installs the reporting child program under a host path.
void InstallChild(const std::string& host_path) {
  fs::create_directories(fs::path(host_path).parent_path());
  fs::copy_file(TEST_CHILD_PATH, host_path);
}

// The child's report ("key=value" lines) once it has written it.
std::map<std::string, std::string> WaitForReport(const std::string& folder_host) {
  std::string path = folder_host + "/child-report.txt";
  std::map<std::string, std::string> report;
  if (!testenv::WaitFor([&] { return fs::exists(path); })) return report;
  std::istringstream lines(testenv::ReadHostFile(path));
  std::string line;
  while (std::getline(lines, line)) {
    size_t equals = line.find('=');
    if (equals != std::string::npos) report[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return report;
}

TEST(StartProgramTest, StartsTheStoredCommandLineWithShowStateInTheCallersFolder) {
  InstallChild(testenv::Root() + "/c/Program Files/Vorrik Tools/child tool");
  // Blanks in the path, other letter case, and ".EXE" for an executable without extension.
  ASSERT_EQ(Describe(StartProgram("C:\\PROGRAM FILES\\vorrik tools\\Child Tool.EXE", 4)), "");
  auto report = WaitForReport(testenv::Root() + "/c/Program");
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report["state"], "4");
  EXPECT_EQ(report["cwd"], testenv::Root() + "/c/Program");
  EXPECT_EQ(report["program"], "C:\\Program Files\\Vorrik Tools|child tool");
  EXPECT_EQ(report["descriptors"], "0");  // no open file of ours lives on in the child
}

TEST(StartProgramTest, TheShowStateReplacesTheOneWeWereStartedWith) {
  setenv("ZUN_SHOW_STATE", "1", 1);
  InstallChild(testenv::Root() + "/c/Tools/Child");
  fs::create_directories(testenv::Root() + "/c/Work");
  ASSERT_EQ(chdir((testenv::Root() + "/c/Work").c_str()), 0);
  ASSERT_EQ(Describe(StartProgram("C:\\Tools\\Child", 6)), "");
  auto report = WaitForReport(testenv::Root() + "/c/Work");
  EXPECT_EQ(report["state"], "6");
  EXPECT_EQ(report["cwd"], testenv::Root() + "/c/Work");
}

TEST(StartProgramTest, LeavesNoChildBehind) {
  InstallChild(testenv::Root() + "/c/Tools/Child");
  // Keep a file open meanwhile: the started program must not inherit it.
  int number = OpenFile("C:\\Temp\\Held", OpenMode::kAppend);
  ASSERT_EQ(Describe(StartProgram("C:\\Tools\\Child", 1)), "");
  auto report = WaitForReport(testenv::Root() + "/c/Program");
  EXPECT_EQ(report["descriptors"], "0");
  EXPECT_NE(report["parent"], std::to_string(getpid()));
  // The started program is not our child: nothing to wait for, no zombie possible.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  EXPECT_TRUE(CloseFile(number));
}

// Each failure says why, on the command line's path: what execve would answer for it.
TEST(StartProgramTest, FailsWithoutAnExecutableAndSaysWhy) {
  fs::create_directories(testenv::Root() + "/c/Tools/Folder");
  testenv::WriteHostFile(testenv::Root() + "/c/Tools/Text.exe", "#!/bin/sh\ntouch ran\n");
  testenv::WriteHostFile(testenv::Root() + "/c/Tools/Text", "#!/bin/sh\ntouch ran\n");
  // Executable, but no program the system can run: the exec itself fails.
  testenv::WriteHostFile(testenv::Root() + "/c/Tools/Garbage", "touch ran\n");
  fs::permissions(testenv::Root() + "/c/Tools/Garbage", fs::perms::owner_all);
  struct Case {
    std::string command;
    int error;
    std::string path;  // the path the failure names
  };
  const Case cases[] = {
      {"", ENOENT, ""},
      {"C:\\Tools\\Missing.exe", ENOENT, "C:\\Tools\\Missing.exe"},
      {"C:\\Tools\\Folder", EACCES, "C:\\Tools\\Folder"},
      {"C:\\Tools\\Text.exe", EACCES, "C:\\Tools\\Text.exe"},  // present but not executable
      {"C:\\Tools\\Folder.exe", EACCES, "C:\\Tools\\Folder.exe"},
      {" \"C:\\Tools\\Garbage\" ", ENOEXEC, "C:\\Tools\\Garbage"},
      {std::string("C:\\Tools\\Child\0", 15), ENOENT, std::string("C:\\Tools\\Child\0", 15)},
      // The whole text is a path: nothing runs through a shell.
      {"Child; touch ran", ENOENT, "Child; touch ran"},
  };
  for (const Case& c : cases) {
    const Result result = StartProgram(c.command, 1);
    EXPECT_EQ(result.step, Step::kStart) << c.command;
    EXPECT_EQ(result.error, c.error) << c.command << ": " << Describe(result);
    EXPECT_EQ(result.path, c.path) << c.command;
  }
  EXPECT_EQ(Describe(StartProgram("C:\\Tools\\Text.exe", 1)),
            "cannot start C:\\Tools\\Text.exe: Permission denied");
  EXPECT_FALSE(fs::exists(testenv::Root() + "/c/Program/ran"));
  EXPECT_FALSE(fs::exists(testenv::Root() + "/c/Tools/ran"));
}

TEST(StartProgramTest, AQuotedPathIsFound) {
  InstallChild(testenv::Root() + "/c/My Tools/Child");
  ASSERT_EQ(Describe(StartProgram("\"C:\\My Tools\\Child.exe\"", 1)), "");
  EXPECT_EQ(WaitForReport(testenv::Root() + "/c/Program")["state"], "1");
}

TEST(StartShowStateTest, ReadsTheEnvironment) {
  struct Case {
    const char* value;
    int expected;
  };
  const Case cases[] = {{nullptr, 0}, {"1", 1}, {"4", 4},   {"6", 6},
                        {"", 0},      {"x", 0}, {" 6 ", 6}, {"1e99", 0}};
  for (const Case& c : cases) {
    if (c.value == nullptr) {
      unsetenv("ZUN_SHOW_STATE");
    } else {
      setenv("ZUN_SHOW_STATE", c.value, 1);
    }
    EXPECT_EQ(StartShowState(), c.expected) << (c.value ? c.value : "(unset)");
  }
}

TEST(InstanceLockTest, OnlyOneLiveProgramHoldsIt) {
  child::Holder other([] { return HoldInstanceLock("C:\\Temp\\Router.lock") ? 'y' : 'n'; });
  ASSERT_GT(other.pid(), 0);
  EXPECT_EQ(other.answer(), 'y');
  EXPECT_FALSE(HoldInstanceLock("C:\\TEMP\\router.lock"));

  // A killed holder leaves its file behind, but not its lock.
  other.Kill();
  EXPECT_TRUE(HoldInstanceLock("C:\\Temp\\Router.lock"));
  EXPECT_TRUE(HoldInstanceLock("C:\\Temp\\Router.lock"));  // we hold it already
  // The lock file can still be read while the lock is held.
  int number = OpenFile("C:\\Temp\\Router.lock", OpenMode::kInput);
  EXPECT_NE(number, 0);
  EXPECT_TRUE(CloseFile(number));
}

TEST(InstanceLockTest, FailsWhereNoFileCanBeMade) {
  EXPECT_FALSE(HoldInstanceLock("C:\\NoFolder\\x.lock"));
  EXPECT_FALSE(HoldInstanceLock(""));
}

TEST(WaitForFolderChangeTest, SeesAChangeMadeBetweenTwoWaits) {
  fs::create_directories(testenv::Root() + "/c/Queues");
  EXPECT_FALSE(WaitForFolderChange("C:\\Queues", 0));  // starts watching; nothing yet
  testenv::WriteHostFile(testenv::Root() + "/c/Queues/Input.POF", "entry\r\n");
  EXPECT_TRUE(WaitForFolderChange("C:\\Queues", 10000));
  EXPECT_FALSE(WaitForFolderChange("C:\\Queues", 0));  // that change was answered once
  fs::rename(testenv::Root() + "/c/Queues/Input.POF", testenv::Root() + "/c/Queues/Swap");
  EXPECT_TRUE(WaitForFolderChange("c:\\QUEUES", 10000));
}

TEST(WaitForFolderChangeTest, AFolderMadeAgainIsWatchedAgain) {
  const std::string folder = testenv::Root() + "/c/Queues";
  fs::create_directories(folder);
  EXPECT_FALSE(WaitForFolderChange("C:\\Queues", 0));
  fs::remove_all(folder);
  EXPECT_TRUE(WaitForFolderChange("C:\\Queues", 10000));  // the folder went away
  fs::create_directories(folder);
  EXPECT_FALSE(WaitForFolderChange("C:\\Queues", 0));  // watches the new folder
  testenv::WriteHostFile(folder + "/Input.POF", "entry\r\n");
  EXPECT_TRUE(WaitForFolderChange("C:\\Queues", 10000));
}

TEST(WaitForFolderChangeTest, ReturnsAtTheTimeoutWithoutAChange) {
  fs::create_directories(testenv::Root() + "/c/Queues");
  EXPECT_FALSE(WaitForFolderChange("C:\\Queues", 20));
  EXPECT_FALSE(WaitForFolderChange("C:\\Missing", 20));
  EXPECT_FALSE(WaitForFolderChange("", 0));
}

}  // namespace
}  // namespace platform
