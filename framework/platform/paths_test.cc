/*
 * Checks the mapping between Windows names and host paths in both directions, the choice of the
 * root folder, and the program and current folders. Each test works under the fresh root that
 * testenv::Root() gives, with the current folder expected to be C:\Program. Tests that need real
 * entries (case lookup, forgotten names, symlinked roots) first make host files with MakeHostFile,
 * then compare HostPath or WindowsName results as exact strings. Table tests run through
 * ExpectMappings.
 */
#include "framework/platform/paths.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Makes the parent folders first, so a file several levels deep exists with exactly the case given
// and the lookup has real entries to match against.
void MakeHostFile(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  testenv::WriteHostFile(path, "x");
}

// A name and what the mapping under test must turn it into.
struct Mapping {
  std::string from;
  std::string to;
};

void ExpectMappings(std::string (*map)(std::string_view), const std::vector<Mapping>& cases) {
  // PrintToString shows the input with NULs and high bytes escaped, so a failing case can be told
  // apart even when its name is unprintable.
  for (const Mapping& c : cases) EXPECT_EQ(map(c.from), c.to) << testing::PrintToString(c.from);
}

// Drive letters of either case map to the lower-case drive folder, doubled and trailing separators
// collapse, and Z: is the host's "/" itself rather than a folder under the root.
TEST(HostPathTest, MapsDrivesOntoTheRootFolders) {
  const std::string root = testenv::Root();
  const std::vector<Mapping> cases = {
      {"C:\\FileLoc", root + "/c/FileLoc"},
      {"c:\\FileLoc", root + "/c/FileLoc"},
      {"D:\\Games\\Vorrik", root + "/d/Games/Vorrik"},
      {"C:\\", root + "/c"},
      {"C:/Temp/x", root + "/c/Temp/x"},  // Windows takes "/" as a separator too
      {"C:\\a\\\\b\\", root + "/c/a/b"},
      {"Z:\\", "/"},
      {"Z:\\usr\\lib", "/usr/lib"},
  };
  ExpectMappings(HostPath, cases);
}

TEST(HostPathTest, DotsAreFoldedAndNeverLeaveTheDrive) {
  const std::string root = testenv::Root();
  const std::vector<Mapping> cases = {
      {"C:\\..", root + "/c"},
      {"C:\\..\\..\\etc\\passwd", root + "/c/etc/passwd"},
      {"C:\\a\\..\\..\\b", root + "/c/b"},
      {"C:\\a\\.\\b\\.", root + "/c/a/b"},
      {"C:\\a\\b\\..\\c", root + "/c/a/c"},
      {"C:\\Temp\\Bank ", root + "/c/Temp/Bank"},  // blanks and dots at the end are dropped
      {"C:\\Temp\\Bank. . ", root + "/c/Temp/Bank"},
      {"C:\\Temp \\ Bank", root + "/c/Temp/ Bank"},
      {"C:\\a\\...\\b", root + "/c/a/b"},
      {"C:\\a.b.", root + "/c/a.b"},
      {"C:/../../x", root + "/c/x"},
      {"..\\..\\..\\..\\x", root + "/c/x"},  // relative, from C:\Program
      {"Z:\\..\\tmp", "/tmp"},
  };
  ExpectMappings(HostPath, cases);
}

// Existing components take the host's case; from the first missing component on, the case written
// is kept.
TEST(HostPathTest, FindsNamesWithoutRegardToCaseAndKeepsTheCaseWritten) {
  const std::string root = testenv::Root();
  MakeHostFile(root + "/c/Vorrik/People");
  MakeHostFile(root + "/c/Vorrik/Maps/North.map");
  const std::vector<Mapping> cases = {
      {"C:\\Vorrik\\People", root + "/c/Vorrik/People"},
      {"C:\\VORRIK\\people", root + "/c/Vorrik/People"},
      {"c:\\vorrik\\maps\\NORTH.MAP", root + "/c/Vorrik/Maps/North.map"},
      // New names keep the case written; existing folders on the way are found.
      {"C:\\vorrik\\NewBank", root + "/c/Vorrik/NewBank"},
      {"C:\\VORRIK\\MAPS\\South.map", root + "/c/Vorrik/Maps/South.map"},
      {"C:\\Missing\\Deeper\\File", root + "/c/Missing/Deeper/File"},
  };
  ExpectMappings(HostPath, cases);
}

TEST(HostPathTest, ANameExistingAsWrittenWinsOverOneDifferingInCase) {
  const std::string root = testenv::Root();
  MakeHostFile(root + "/c/Temp/abc");
  MakeHostFile(root + "/c/Temp/ABC");
  EXPECT_EQ(HostPath("C:\\Temp\\abc"), root + "/c/Temp/abc");
  EXPECT_EQ(HostPath("C:\\Temp\\ABC"), root + "/c/Temp/ABC");
  // Neither as written: always the same one of them.
  EXPECT_EQ(HostPath("C:\\Temp\\Abc"), root + "/c/Temp/ABC");
}

// Any remembered match must be checked again. After the removal the written case comes back, and a
// new lower-case file is then found instead.
TEST(HostPathTest, AFoundNameIsForgottenOnceItIsGone) {
  const std::string root = testenv::Root();
  MakeHostFile(root + "/c/Temp/Queue");
  EXPECT_EQ(HostPath("C:\\Temp\\QUEUE"), root + "/c/Temp/Queue");
  fs::remove(root + "/c/Temp/Queue");
  EXPECT_EQ(HostPath("C:\\Temp\\QUEUE"), root + "/c/Temp/QUEUE");
  MakeHostFile(root + "/c/Temp/queue");
  EXPECT_EQ(HostPath("C:\\Temp\\QUEUE"), root + "/c/Temp/queue");
}

// "C:People" is relative to the current folder because C: is the current drive; "D:People" has no
// current folder of its own, so it starts at D:'s top.
TEST(HostPathTest, RelativeNamesStartAtTheCurrentFolder) {
  const std::string root = testenv::Root();  // the test works in C:\Program
  const std::vector<Mapping> cases = {
      {"People", root + "/c/Program/People"},
      {"sub\\x", root + "/c/Program/sub/x"},
      {".\\x", root + "/c/Program/x"},
      {"..\\Temp\\x", root + "/c/Temp/x"},
      {"\\FileLoc", root + "/c/FileLoc"},  // a single leading backslash: the current drive
      {"\\\\FileLoc", root + "/c/FileLoc"},
      {"C:People", root + "/c/Program/People"},  // drive-relative on the current drive
      {"D:People", root + "/d/People"},          // another drive: its top
  };
  ExpectMappings(HostPath, cases);
}

// A colon anywhere past the drive prefix is refused, as is a drive character that is not a letter.
TEST(HostPathTest, NamesThatCannotBeMappedGiveNothing) {
  const std::string cases[] = {
      "",      std::string("C:\\a\0b", 6), std::string("\0", 1), "1:\\x",
      "?:\\x", "C:\\file:stream",          "C:\\a\\b:c\\d",      "name:x",
  };
  for (const std::string& name : cases) EXPECT_EQ(HostPath(name), "") << name;
}

// The q drive is picked because a fresh root has no such folder yet; the mode check masks to
// permission bits so file-type bits don't interfere.
TEST(HostPathTest, DriveFolderIsCreatedPrivateOnFirstUse) {
  const std::string drive = testenv::Root() + "/q";
  ASSERT_FALSE(fs::exists(drive));
  EXPECT_EQ(HostPath("Q:\\x"), drive + "/x");
  struct stat st;
  ASSERT_EQ(stat(drive.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Removing the drive folder must not leave a remembered "already created" state behind.
TEST(HostPathTest, DriveFolderIsMadeAgainAfterItWasRemoved) {
  const std::string drive = testenv::Root() + "/e";
  HostPath("E:\\x");
  fs::remove_all(drive);
  EXPECT_EQ(HostPath("E:\\x"), drive + "/x");
  EXPECT_TRUE(fs::is_directory(drive));
}

// Precedence is ZUN_ROOT, then an absolute XDG_DATA_HOME, then HOME. Each setenv changes the
// answer at once, so ZunRoot must read the environment on every call.
TEST(ZunRootTest, FollowsTheEnvironment) {
  const std::string root = testenv::Root();
  const std::string home = root + "/home";
  fs::create_directories(home);
  setenv("HOME", home.c_str(), 1);

  unsetenv("ZUN_ROOT");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(ZunRoot(), home + "/.local/share/zun");
  EXPECT_EQ(HostPath("C:\\FileLoc"), home + "/.local/share/zun/c/FileLoc");
  EXPECT_TRUE(fs::is_directory(home + "/.local/share/zun/c"));

  setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  EXPECT_EQ(ZunRoot(), home + "/data/zun");

  setenv("XDG_DATA_HOME", "relative/data", 1);  // not absolute: ignored, as XDG says
  EXPECT_EQ(ZunRoot(), home + "/.local/share/zun");

  setenv("ZUN_ROOT", "rel/root", 1);  // relative: from the current folder
  EXPECT_EQ(ZunRoot(), root + "/c/Program/rel/root");

  // "x/.." is folded and the trailing slash dropped, giving home/y.
  setenv("ZUN_ROOT", (home + "/x/../y/").c_str(), 1);
  EXPECT_EQ(ZunRoot(), home + "/y");
}

// HostPath does not fail when the drive folder cannot be made; the error surfaces only when the
// returned path is used.
TEST(ZunRootTest, AnUnwritableRootGivesPathsWhoseUseFails) {
  setenv("ZUN_ROOT", "/proc/no-such-root", 1);
  EXPECT_EQ(HostPath("C:\\FileLoc"), "/proc/no-such-root/c/FileLoc");
  EXPECT_FALSE(fs::exists("/proc/no-such-root"));
}

// "Z:" and the host path with backslashes.
std::string OnZ(const std::string& host) {
  std::string name = "Z:" + host;
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

// Only a single lower-case letter directly under the root counts as a drive folder, so "cc", "C"
// and the root itself all fall back to Z:.
TEST(WindowsNameTest, HostPathsGetTheirDriveOrZ) {
  const std::string root = testenv::Root();
  const std::vector<Mapping> cases = {
      {root + "/c/Program", "C:\\Program"},
      {root + "/c", "C:\\"},
      {root + "/c/", "C:\\"},
      {root + "/d/Games/x.map", "D:\\Games\\x.map"},
      {root + "/c/a/../b", "C:\\b"},
      {"/etc/passwd", "Z:\\etc\\passwd"},
      {"/", "Z:\\"},
      {root + "/cc/x", OnZ(root + "/cc/x")},
      {root + "/C/x", OnZ(root + "/C/x")},  // drive folders are lower case
      {root + "/z/x", OnZ(root + "/z/x")},  // z is the host root, not a drive folder
      {root, OnZ(root)},
      {"sub/file", "C:\\Program\\sub\\file"},
      {"", ""},
      {std::string("/a\0b", 4), ""},
  };
  ExpectMappings(WindowsName, cases);
}

// The names are already in the form WindowsName produces (upper-case drive, no trailing separator
// except at a drive root), so the round trip must reproduce them byte for byte.
TEST(WindowsNameTest, RoundTripsWithHostPath) {
  const std::string names[] = {"C:\\Program\\People", "D:\\x\\y", "Z:\\usr\\share", "C:\\"};
  for (const std::string& name : names) EXPECT_EQ(WindowsName(HostPath(name)), name) << name;
}

// ZUN_ROOT names the root through a symlink while the paths given use the real location; both must
// still be recognised as the same drive folders.
TEST(WindowsNameTest, ARootReachedThroughALinkStillGivesDriveNames) {
  const std::string root = testenv::Root();
  const std::string link = root + "/c/Temp/root-link";
  fs::create_directory_symlink(root, link);
  setenv("ZUN_ROOT", link.c_str(), 1);
  EXPECT_EQ(WindowsName(root + "/c/Program"), "C:\\Program");
  EXPECT_EQ(CurrentFolder(), "C:\\Program");
}

// Bytes 0x80 to 0x9f are where Windows-1252 differs from Latin-1, so they become three-byte UTF-8
// sequences, not two-byte ones.
TEST(HostPathTest, WindowsNamesAreWindows1252AndHostNamesUtf8) {
  const std::string root = testenv::Root();
  // "N\xf6rthreach" is "Nörthreach" in Windows-1252; on the host it is written in UTF-8.
  const std::vector<Mapping> cases = {
      {"C:\\Game\\N\xf6rthreach.map", root + "/c/Game/N\xc3\xb6rthreach.map"},
      {"C:\\Caf\xe9\\\x80", root + "/c/Caf\xc3\xa9/\xe2\x82\xac"},
      {"Z:\\tmp\\\x93q\x94", "/tmp/\xe2\x80\x9cq\xe2\x80\x9d"},
  };
  ExpectMappings(HostPath, cases);
  for (const Mapping& c : cases) EXPECT_EQ(WindowsName(c.to), c.from) << c.to;
}

TEST(HostPathTest, AccentedLettersAreFoundWithoutRegardToCase) {
  const std::string root = testenv::Root();
  MakeHostFile(root + "/c/Game/N\xc3\xb6rthreach.map");
  // The upper-case Windows-1252 letter matches the lower-case letter stored in UTF-8, so case
  // folding covers accented letters too.
  EXPECT_EQ(HostPath("C:\\GAME\\N\xd6RTHREACH.MAP"), root + "/c/Game/N\xc3\xb6rthreach.map");
  // A host file whose name holds the raw Windows-1252 byte is another file: it is never taken
  // for the name in UTF-8, nor is that one taken for it.
  MakeHostFile(root + "/c/Game/Caf\xe9");
  // The raw-byte host file is never matched, so the name falls back to the written case encoded in
  // UTF-8.
  EXPECT_EQ(HostPath("C:\\Game\\CAF\xc9"), root + "/c/Game/CAF\xc3\x89");
  EXPECT_EQ(HostPath("C:\\Game\\caf\xe9"), root + "/c/Game/caf\xc3\xa9");
}

TEST(WindowsNameTest, AHostPathWindows1252CannotWriteHasNoName) {
  const std::string root = testenv::Root();
  const std::vector<Mapping> cases = {
      {root + "/c/Game/\xe4\xb8\xad.map", ""},  // a CJK character
      {root + "/c/Game/Caf\xe9", ""},           // not UTF-8
      {"/tmp/\xf0\x9f\x98\x80", ""},            // an emoji
      {root + "/c/Game/Caf\xc3\xa9", "C:\\Game\\Caf\xe9"},
  };
  ExpectMappings(WindowsName, cases);
}

// A fixed seed keeps the 3000 random names the same on each run, so a failure can be reproduced.
TEST(HostPathTest, ArbitraryBytesNeverLeaveTheRootOrZ) {
  const std::string root = testenv::Root();
  std::mt19937 random(20261212);
  // Every byte that means something to a path, and a NUL.
  const std::string alphabet = std::string("\\/:.. aZ*?\"<>|\x80\xff\t\r\n") + '\0';
  for (int i = 0; i < 3000; ++i) {
    std::string name;
    int length = static_cast<int>(random() % 24);
    for (int k = 0; k < length; ++k) name += alphabet[random() % alphabet.size()];
    if (i % 2 == 0) name = "C:" + name;
    std::string host = HostPath(name);
    if (host.empty()) continue;
    // A name on Z: may legitimately reach anywhere on the host, so only the round trip is checked
    // for it.
    bool on_z = name.size() >= 2 && (name[0] == 'Z' || name[0] == 'z') && name[1] == ':';
    if (!on_z) {
      EXPECT_EQ(host.compare(0, root.size() + 1, root + "/"), 0) << name << " -> " << host;
      EXPECT_EQ(host.find("/../"), std::string::npos) << name;
    }
    EXPECT_EQ(WindowsName(host).empty(), false) << host;
  }
}

// These values come from the test environment's setup, not from the real executable.
TEST(ProgramTest, FolderAndNameAsTheTestSetsThem) {
  EXPECT_EQ(ProgramFolder(), "C:\\Program");
  EXPECT_EQ(ProgramFileName(), "TestProgram");
  EXPECT_EQ(CurrentFolder(), "C:\\Program");
}

}  // namespace
}  // namespace platform
