/*
 * Tests background programs, signals, helper programs and the user-manager helpers by running real
 * /bin/sh scripts under a test root. Background programs are polled to their end with
 * BackgroundProgramEnded. The program's own /proc stat line, copied into its output file, shows
 * its pid and session.
 */
#include "framework/platform/background.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/platform/descriptor.h"
#include "framework/platform/fault_injection.h"
#include "tests/support/test_env.h"

namespace platform {
namespace {

// Waits for a background program's end and returns its status; -1 when it did not end in time.
int WaitForEnd(int pid) {
  int status = -1;
  // testenv::WaitFor polls BackgroundProgramEnded; `status` keeps -1 if the program never ends in
  // time.
  if (!testenv::WaitFor([&] { return BackgroundProgramEnded(pid, &status); })) return -1;
  return status;
}

// Field `n` (from 1) of a /proc/PID/stat line; the command's name in parentheses is passed over.
long StatField(const std::string& line, int n) {
  // The last ")" is used because the command name may itself hold parentheses.
  const size_t close = line.rfind(')');
  if (n == 1) return std::atol(line.c_str());
  std::istringstream rest(close == std::string::npos ? "" : line.substr(close + 1));
  std::string field;
  // Fields after the name start at 3, so for n = 6 four words are read (state, parent, process
  // group, session) and the last, the session id, is kept.
  for (int i = 3; i <= n; ++i) rest >> field;
  return std::atol(field.c_str());
}

TEST(Background, RunsInASessionOfItsOwnWithOutputInAnEmptiedFile) {
  const std::string output = testenv::Root() + "/started.out";
  // The old text checks that the output file is emptied, not appended to.
  testenv::WriteHostFile(output, "left from an earlier run\n");
  // The program reads standard input (nothing: /dev/null), then becomes `cat` of its own status.
  const BackgroundProgram started =
      StartInBackground("/bin/sh",
                        {"-c",
                         "echo to-out; echo to-err >&2; read line && echo \"read $line\"; exec cat "
                         "/proc/self/stat"},
                        output);
  ASSERT_TRUE(started.result.ok()) << Describe(started.result);
  const int pid = started.pid;
  ASSERT_GT(pid, 0);
  // read fails at once on /dev/null, so no "read" line is printed, and the script still ends with
  // cat's status 0.
  EXPECT_EQ(WaitForEnd(pid), 0);
  const std::string text = testenv::ReadHostFile(output);
  const std::string head = "to-out\nto-err\n";
  ASSERT_EQ(text.substr(0, head.size()), head) << text;
  const std::string stat = text.substr(head.size());
  // exec keeps the pid, so the stat line that cat prints belongs to the started program itself.
  EXPECT_EQ(StatField(stat, 1), pid) << stat;
  // A session id equal to the pid shows that the program made its own session.
  EXPECT_EQ(StatField(stat, 6), pid) << "the session is the program's own: " << stat;
}

TEST(Background, ANewOutputFileIsTheUsersAlone) {
  const std::string output = testenv::Root() + "/new.out";
  const int pid = StartInBackground("/bin/sh", {"-c", "exit 0"}, output).pid;
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitForEnd(pid), 0);
  // A new output file gets owner read and write and nothing else.
  EXPECT_EQ(std::filesystem::status(output).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(Background, EndsAreReportedWithTheirStatus) {
  struct Case {
    std::string script;
    StopSignal signal;
    bool send;
    int status;
  };
  const std::vector<Case> cases = {
      {"exit 3", StopSignal::kTerminate, false, 3},
      {"exec sleep 600", StopSignal::kTerminate, true, 128 + 15},
      {"trap '' TERM; exec sleep 600", StopSignal::kKill, true, 128 + 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const int pid = StartInBackground("/bin/sh", {"-c", c.script}, testenv::Root() + "/out").pid;
    ASSERT_GT(pid, 0);
    if (c.send) {
      // The program must still be running before the signal, so the status seen afterwards comes
      // from the signal.
      EXPECT_FALSE(BackgroundProgramEnded(pid, nullptr));
      EXPECT_TRUE(SignalProcess(pid, c.signal));
    }
    EXPECT_EQ(WaitForEnd(pid), c.status);
  }
}

TEST(Background, AProgramThatCannotStartSaysWhy) {
  const std::string plain_file = testenv::Root() + "/not-executable";
  testenv::WriteHostFile(plain_file, "echo never\n");
  struct Case {
    std::string executable;
    std::string output;
    std::string said;
  };
  // A missing file gives ENOENT and a file without execute permission gives EACCES, both as
  // kStart; a missing output folder fails as kCreate before anything starts.
  const std::vector<Case> cases = {
      {testenv::Root() + "/no-such-program", testenv::Root() + "/out",
       "cannot start " + testenv::Root() + "/no-such-program: No such file or directory"},
      {plain_file, testenv::Root() + "/out", "cannot start " + plain_file + ": Permission denied"},
      {"/bin/sh", testenv::Root() + "/no-such-folder/out",
       "cannot create " + testenv::Root() + "/no-such-folder/out: No such file or directory"},
  };
  for (const Case& c : cases) {
    const BackgroundProgram started = StartInBackground(c.executable, {}, c.output);
    EXPECT_FALSE(started.result.ok()) << c.executable;
    EXPECT_EQ(started.pid, -1) << c.executable;
    EXPECT_EQ(Describe(started.result), c.said);
  }
}

TEST(Background, ASignalThatCannotBeSentIsReported) {
  // Pid 0 is refused before any kill call.
  EXPECT_FALSE(SignalProcess(0, StopSignal::kTerminate));
  const int pid =
      StartInBackground("/bin/sh", {"-c", "exec sleep 600"}, testenv::Root() + "/out").pid;
  ASSERT_GT(pid, 0);
  // The first kill call is made to fail with EPERM, so SignalProcess reports false and the program
  // keeps running until the real SIGKILL below.
  FailNthCall(sys::Call::kKill, 1, EPERM);
  EXPECT_FALSE(SignalProcess(pid, StopSignal::kKill));
  StopFailingCalls();
  EXPECT_FALSE(BackgroundProgramEnded(pid, nullptr));
  EXPECT_TRUE(SignalProcess(pid, StopSignal::kKill));
  EXPECT_EQ(WaitForEnd(pid), 128 + 9);
}

TEST(Background, RunProgramGivesTheStatusAndBothOutputs) {
  std::string output;
  // read gets end of file from /dev/null, so the script exits 4 after writing to both streams,
  // which arrive together in one output, in order.
  EXPECT_EQ(RunProgram({"sh", "-c", "echo out; echo err >&2; read x || exit 4"}, &output), 4);
  EXPECT_EQ(output, "out\nerr\n");
  // A name found in no PATH folder and an empty argv both give -1.
  EXPECT_EQ(RunProgram({"no-such-program-of-vorrik"}, &output), -1);
  EXPECT_EQ(RunProgram({}, &output), -1);
}

TEST(Background, AUserManagerIsSeenByItsPrivateSocket) {
  const std::string runtime = testenv::Root() + "/run";
  std::filesystem::create_directories(runtime + "/systemd");
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_FALSE(UserServiceManagerRunning());
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  // An absolute runtime folder without a socket in it is not enough.
  EXPECT_FALSE(UserServiceManagerRunning());
  testenv::WriteHostFile(runtime + "/systemd/private", "");
  EXPECT_FALSE(UserServiceManagerRunning()) << "a plain file is no manager's socket";
  std::filesystem::remove(runtime + "/systemd/private");
  const Descriptor socket_file(socket(AF_UNIX, SOCK_STREAM, 0));
  const int fd = socket_file.get();
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  const std::string path = runtime + "/systemd/private";
  // Strictly less keeps room for the terminating zero in the zeroed address.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Binding creates the socket file, which is what the check looks for.
  EXPECT_TRUE(UserServiceManagerRunning());
}

TEST(Background, DropInIsWrittenOnlyWhenItChanges) {
  const std::string config = testenv::Root() + "/config";
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  const std::string file = config + "/systemd/user/zun-router.service.d/game.conf";
  bool changed = false;
  ASSERT_TRUE(WriteUserUnitDropIn("zun-router.service", "game.conf", "[Service]\n", &changed));
  EXPECT_TRUE(changed);
  EXPECT_EQ(testenv::ReadHostFile(file), "[Service]\n");
  ASSERT_TRUE(WriteUserUnitDropIn("zun-router.service", "game.conf", "[Service]\n", &changed));
  // The same content again leaves the file untouched and reports it unchanged.
  EXPECT_FALSE(changed);
  ASSERT_TRUE(WriteUserUnitDropIn("zun-router.service", "game.conf", "[Service]\nA=b\n", &changed));
  EXPECT_TRUE(changed);
  EXPECT_EQ(testenv::ReadHostFile(file), "[Service]\nA=b\n");
  // The staging file is renamed away, not left behind.
  EXPECT_FALSE(std::filesystem::exists(file + ".new"));
}

}  // namespace
}  // namespace platform
