#include "framework/platform/children.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/platform/descriptor.h"
#include "framework/platform/path_internal.h"
#include "tests/support/test_env.h"

namespace platform {
namespace {

int WaitForExit(int pid) {
  int raw = 0;
  while (waitpid(pid, &raw, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// A program that cannot be started says why: the errno of its exec reaches the caller.
TEST(StartChild, AFailedExecReportsItsErrno) {
  const std::string plain = testenv::Root() + "/plain.txt";
  testenv::WriteHostFile(plain, "not a program\n");
  struct Case {
    std::vector<std::string> argv;
    bool search_path;
    int error;
  };
  const std::vector<Case> cases = {
      {{testenv::Root() + "/missing"}, false, ENOENT},
      {{plain}, false, EACCES},
      {{"no-such-program-of-vorrik"}, true, ENOENT},
      {{testenv::Root()}, false, EACCES},
      {{}, false, ENOENT},
  };
  for (bool detached : {false, true}) {
    for (const Case& c : cases) {
      ChildSpec spec;
      spec.argv = c.argv;
      spec.search_path = c.search_path;
      spec.detached = detached;
      const StartedChild child = StartChild(spec);
      EXPECT_FALSE(child.started) << (c.argv.empty() ? "" : c.argv[0]);
      EXPECT_EQ(child.error, c.error) << (c.argv.empty() ? "" : c.argv[0]);
    }
  }
}

// The child gets the standard descriptors it is given and none other of ours: a descriptor
// opened here without close-on-exec (as a held lock file could be) is not open in it.
TEST(StartChild, TheChildHasItsStandardDescriptorsAndNoneOfOurs) {
  const std::string output = testenv::Root() + "/out.txt";
  const Descriptor out(open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  const Descriptor leaky(open("/dev/null", O_RDONLY));  // no O_CLOEXEC on purpose
  ASSERT_TRUE(out.IsOpen());
  ASSERT_TRUE(leaky.IsOpen());
  ChildSpec spec;
  spec.argv = {
      "sh", "-c",
      "echo out; echo err >&2; ls /proc/self/fd | sort -n | tr '\\n' ' '; echo \"$ZUN_X\""};
  spec.search_path = true;
  spec.own_environment = true;
  spec.environment = {"ZUN_X=given", "PATH=/usr/bin:/bin"};
  spec.standard[1] = out.get();
  spec.standard[2] = out.get();
  const StartedChild child = StartChild(spec);
  ASSERT_TRUE(child.started) << child.error;
  ASSERT_GT(child.pid, 0);
  EXPECT_EQ(WaitForExit(child.pid), 0);
  // ls sees 0, 1, 2 and the folder it lists (3); the leaky descriptor would be more.
  EXPECT_EQ(testenv::ReadHostFile(output), "out\nerr\n0 1 2 3 given\n");
}

TEST(StartChild, ADetachedProgramIsNoChildOfOurs) {
  const std::string marker = testenv::Root() + "/ran";
  ChildSpec spec;
  spec.argv = {"/bin/sh", "-c", "echo $PPID > " + marker};
  spec.detached = true;
  spec.own_session = true;
  const StartedChild child = StartChild(spec);
  ASSERT_TRUE(child.started) << child.error;
  EXPECT_EQ(child.pid, -1);
  ASSERT_TRUE(testenv::WaitFor([&] { return testenv::ReadHostFile(marker).size() > 1; }));
  EXPECT_NE(std::stoi(testenv::ReadHostFile(marker)), getpid());
  // The middle child is reaped already: nothing is left for us to wait for.
  int raw = 0;
  EXPECT_EQ(waitpid(-1, &raw, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

// Each folder is made 0700 whatever the umask; something else at a folder's name is a failure,
// also when it is found only by mkdir (EEXIST).
TEST(MakeFolders, MakesPrivateFoldersAndRefusesWhatIsNoFolder) {
  const std::string root = testenv::Root();
  testenv::WriteHostFile(root + "/file", "x");
  std::filesystem::create_directory_symlink(root + "/file", root + "/link-to-file");
  const mode_t before = umask(0);
  const bool made = internal::MakeFolders(root + "/a/b/c");
  const bool again = internal::MakeFolders(root + "/a/b/c");
  const bool over_file = internal::MakeFolders(root + "/file");
  const bool under_file = internal::MakeFolders(root + "/file/d");
  const bool through_link = internal::MakeFolders(root + "/link-to-file");
  umask(before);
  EXPECT_TRUE(made);
  EXPECT_TRUE(again);
  EXPECT_FALSE(over_file);
  EXPECT_FALSE(under_file);
  EXPECT_FALSE(through_link);
  for (const char* folder : {"/a", "/a/b", "/a/b/c"}) {
    struct stat st;
    ASSERT_EQ(stat((root + folder).c_str(), &st), 0) << folder;
    EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
  }
}

}  // namespace
}  // namespace platform
