/*
 * Checks the file functions against files that each test lays out under the host test root,
 * reached through Windows names. Put and the testenv helpers write the host side directly, and the
 * functions under test then read, move, delete or list it under spellings of another case,
 * trailing dots or blanks, or names that cannot be mapped. Table-driven cases pair each name or
 * pattern with the expected answer, and the failure message prints that name or pattern.
 */
#include "framework/platform/files.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/platform/clock.h"
#include "framework/platform/paths.h"
#include "tests/support/test_env.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Creates the missing parent folders of the host path first, so a test can place a file in a
// folder that does not exist yet.
void Put(const std::string& windows_name, const std::string& bytes) {
  std::string host = testenv::Host(windows_name);
  fs::create_directories(fs::path(host).parent_path());
  testenv::WriteHostFile(host, bytes);
}

TEST(FileExistsTest, SeesRegularVisibleFilesOnly) {
  Put("C:\\Temp\\Bank", "a=1\r\n");
  Put("C:\\Temp\\.hidden", "a=1\r\n");
  fs::create_directories(testenv::Host("C:\\Temp\\Folder"));
  struct Case {
    std::string name;
    bool file;
    bool folder;
  };
  // The ".hidden" file exists as a regular file, yet FileExists refuses it because its base name
  // begins with a dot. The last name has a NUL byte inside, so it reaches neither the real Bank
  // nor anything else.
  const Case cases[] = {
      {"C:\\Temp\\Bank", true, false},
      {"C:\\TEMP\\bank", true, false},
      {"C:\\Temp\\.hidden", false, false},
      {"C:\\Temp\\Folder", false, true},
      {"C:\\temp\\FOLDER", false, true},
      {"C:\\Temp\\Missing", false, false},
      {"", false, false},
      {std::string("C:\\Temp\\Bank\0x", 15), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileExists(c.name), c.file) << c.name;
    EXPECT_EQ(FolderExists(c.name), c.folder) << c.name;
  }
}

TEST(FileLengthTest, CountsBytesAndIsMinusOneWithoutAFile) {
  // Seven bytes with a NUL among them: the length counts bytes, not text up to the first NUL.
  Put("C:\\Temp\\Bank", std::string("a=1\r\n\0z", 7));
  EXPECT_EQ(FileLength("C:\\Temp\\bank"), 7);
  Put("C:\\Temp\\Empty", "");
  EXPECT_EQ(FileLength("C:\\Temp\\Empty"), 0);
  EXPECT_EQ(FileLength("C:\\Temp\\Missing"), -1);
  // A folder is not a regular file, so it has no length.
  EXPECT_EQ(FileLength("C:\\Temp"), -1);
}

TEST(FileStampTest, ChangesWithLengthAndWithANewFileUnderTheName) {
  EXPECT_FALSE(GetFileStamp("C:\\Temp\\Bank").present());
  Put("C:\\Temp\\Bank", "a=1\r\n");
  FileStamp first = GetFileStamp("C:\\Temp\\BANK");
  ASSERT_TRUE(first.present());
  EXPECT_EQ(first.length, 5);
  EXPECT_EQ(GetFileStamp("C:\\Temp\\Bank"), first);

  testenv::WriteHostFile(testenv::Host("C:\\Temp\\Bank"), "a=2\r\n");  // same length
  struct stat st;
  ASSERT_EQ(stat(testenv::Host("C:\\Temp\\Bank").c_str(), &st), 0);
  FileStamp rewritten = GetFileStamp("C:\\Temp\\Bank");
  // The stamp keeps the modification time in nanoseconds: seconds times 1e9 plus the nanosecond
  // part.
  EXPECT_EQ(rewritten.mtime_ns, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec);

  // Another file moved in under the name: same length, maybe the same time, another inode.
  Put("C:\\Temp\\Other", "a=3\r\n");
  fs::rename(testenv::Host("C:\\Temp\\Other"), testenv::Host("C:\\Temp\\Bank"));
  FileStamp replaced = GetFileStamp("C:\\Temp\\Bank");
  EXPECT_EQ(replaced.length, 5);
  EXPECT_NE(replaced.inode, rewritten.inode);
  // The rename keeps length 5 and may keep the time, so only the inode tells the two files apart;
  // the stamp comparison depends on it.
  EXPECT_NE(replaced, rewritten);
}

TEST(FileDateTimeTest, IsTheLocalModificationTime) {
  EXPECT_EQ(FileDateTime("C:\\Temp\\Missing"), "");
  Put("C:\\Temp\\Bank", "x");
  std::string text = FileDateTime("C:\\Temp\\Bank");
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)"))) << text;
  struct stat st;
  ASSERT_EQ(stat(testenv::Host("C:\\Temp\\Bank").c_str(), &st), 0);
  EXPECT_EQ(text, DateTimeTextOf(st.st_mtim.tv_sec));
}

TEST(MoveFileTest, NeverReplacesAnExistingFile) {
  Put("C:\\Temp\\Bank", "bank");
  Put("C:\\Temp\\Swap", "swap");
  struct Case {
    std::string to;
  };
  // Swap exists under either spelling, so RENAME_NOREPLACE fails with EEXIST. Bank onto itself
  // with the same spelling is no move, and MoveFile returns false before locking anything.
  const Case cases[] = {{"C:\\Temp\\Swap"}, {"C:\\TEMP\\SWAP"}, {"C:\\Temp\\Bank"}};
  for (const Case& c : cases) {
    EXPECT_FALSE(MoveFile("C:\\Temp\\Bank", c.to)) << c.to;
    EXPECT_EQ(testenv::ReadHostFile(testenv::Host("C:\\Temp\\Bank")), "bank");
    EXPECT_EQ(testenv::ReadHostFile(testenv::Host("C:\\Temp\\Swap")), "swap");
  }
}

TEST(MoveFileTest, MovesToAFreeName) {
  Put("C:\\Temp\\Bank", "bank");
  fs::create_directories(testenv::Host("C:\\Other"));
  EXPECT_TRUE(MoveFile("c:\\temp\\BANK", "C:\\Temp\\Swap1"));
  EXPECT_FALSE(FileExists("C:\\Temp\\Bank"));
  EXPECT_EQ(testenv::ReadHostFile(testenv::Host("C:\\Temp\\Swap1")), "bank");
  EXPECT_TRUE(MoveFile("C:\\Temp\\Swap1", "C:\\OTHER\\Back"));
  EXPECT_EQ(testenv::ReadHostFile(testenv::Host("C:\\Other\\Back")), "bank");
}

TEST(MoveFileTest, ANewSpellingOfTheSameNameRenamesTheFile) {
  Put("C:\\Temp\\Bank", "bank");
  // Source and target map to the same host file, but the last component "BANK" differs from
  // "Bank", so the target becomes the same folder plus "BANK".
  EXPECT_TRUE(MoveFile("C:\\Temp\\Bank", "C:\\temp\\BANK"));
  EXPECT_EQ(ListFiles("C:\\Temp", "*"), std::vector<std::string>{"BANK"});
  EXPECT_EQ(testenv::ReadHostFile(testenv::Host("C:\\Temp\\BANK")), "bank");
  EXPECT_FALSE(MoveFile("C:\\Temp\\BANK", "C:\\Temp\\BANK"));  // the same spelling
  // This name ends in a bare dot, which trims to no spelling at all, so the file keeps its name.
  EXPECT_FALSE(MoveFile("C:\\Temp\\BANK", "C:\\Temp\\bank\\."));
  // "Bank. " loses its trailing dot and blank and becomes "Bank", a new spelling, so the file is
  // renamed back.
  EXPECT_TRUE(MoveFile("C:\\Temp\\BANK", "C:\\Temp\\Bank. "));
  EXPECT_EQ(ListFiles("C:\\Temp", "*"), std::vector<std::string>{"Bank"});
}

TEST(MoveFileTest, FailsWithoutASourceOrATargetFolder) {
  Put("C:\\Temp\\Bank", "bank");
  EXPECT_FALSE(MoveFile("C:\\Temp\\Missing", "C:\\Temp\\New"));
  EXPECT_FALSE(MoveFile("C:\\Temp\\Bank", "C:\\NoFolder\\New"));
  EXPECT_FALSE(MoveFile("C:\\Temp\\Bank", ""));
  EXPECT_FALSE(MoveFile("", "C:\\Temp\\New"));
  EXPECT_TRUE(FileExists("C:\\Temp\\Bank"));
}

TEST(MoveFileTest, MovesBetweenFileSystemsByCopying) {
  // /dev/shm is a memory file system on Linux; the test root lies on another, as a drive folder
  // and a TEMP outside it may.
  char shm_template[] = "/dev/shm/zun-move-XXXXXX";
  if (mkdtemp(shm_template) == nullptr) GTEST_SKIP() << "no /dev/shm";
  std::string shm = shm_template;
  struct stat a, b;
  // The copy path is reached only when rename reports EXDEV, so the test needs two distinct
  // devices and skips otherwise.
  if (stat(shm.c_str(), &a) != 0 || stat(testenv::Root().c_str(), &b) != 0 ||
      a.st_dev == b.st_dev) {
    fs::remove_all(shm);
    GTEST_SKIP() << "the test root and /dev/shm share a file system";
  }
  Put("C:\\Temp\\Bank", "a=1\r\n");
  std::string target = WindowsName(shm + "/Swap");
  // Crossing file systems, MoveFile copies the locked source to a new file, keeping mode and
  // times, then unlinks the original.
  EXPECT_TRUE(MoveFile("C:\\Temp\\Bank", target));
  EXPECT_FALSE(FileExists("C:\\Temp\\Bank"));
  EXPECT_EQ(testenv::ReadHostFile(shm + "/Swap"), "a=1\r\n");
  testenv::WriteHostFile(shm + "/Taken", "keep");
  Put("C:\\Temp\\Bank", "again");
  // An existing target fails the move either way: RENAME_NOREPLACE refuses it, and the copy opens
  // its target with O_EXCL. Both files keep their content.
  EXPECT_FALSE(MoveFile("C:\\Temp\\Bank", WindowsName(shm + "/Taken")));
  EXPECT_EQ(testenv::ReadHostFile(shm + "/Taken"), "keep");
  EXPECT_TRUE(FileExists("C:\\Temp\\Bank"));
  fs::remove_all(shm);
}

TEST(DeleteFileTest, DeletesFilesOnly) {
  Put("C:\\Temp\\Bank", "bank");
  fs::create_directories(testenv::Host("C:\\Temp\\Folder"));
  EXPECT_TRUE(DeleteFile("C:\\TEMP\\bank"));
  EXPECT_FALSE(fs::exists(testenv::Host("C:\\Temp\\Bank")));
  // The file is gone, so lstat fails and nothing is deleted.
  EXPECT_FALSE(DeleteFile("C:\\Temp\\Bank"));
  // Folders are refused with EISDIR before any lock is taken.
  EXPECT_FALSE(DeleteFile("C:\\Temp\\Folder"));
  EXPECT_TRUE(fs::is_directory(testenv::Host("C:\\Temp\\Folder")));
  EXPECT_FALSE(DeleteFile(""));
}

TEST(CreateFolderTest, CreatesOneLevel) {
  EXPECT_TRUE(CreateFolder("C:\\Vorrik"));
  EXPECT_TRUE(fs::is_directory(testenv::Host("C:\\Vorrik")));
  // mkdir fails on the existing folder, but the following stat still finds a directory, so the
  // call succeeds.
  EXPECT_TRUE(CreateFolder("C:\\VORRIK"));  // exists already
  EXPECT_FALSE(CreateFolder("C:\\Missing\\Child"));
  Put("C:\\Temp\\File", "x");
  // A file stands at the name: mkdir fails and stat finds no directory.
  EXPECT_FALSE(CreateFolder("C:\\Temp\\File"));
  EXPECT_FALSE(CreateFolder(""));
}

TEST(ListFilesTest, MatchesWithoutRegardToCaseInCaseInsensitiveOrder) {
  for (const char* name :
       {"B.CTY", "a.cty", "c.Cty", "d.map", "ab.map", ".hidden.cty", "x.ctyx", "noext"})
    Put(std::string("C:\\Game\\") + name, "x");
  fs::create_directories(testenv::Host("C:\\Game\\folder.cty"));
  fs::create_symlink(testenv::Host("C:\\Game\\d.map"), testenv::Host("C:\\Game\\link.map"));
  fs::create_symlink("nowhere", testenv::Host("C:\\Game\\dangling.map"));
  struct Case {
    std::string pattern;
    std::vector<std::string> expected;
  };
  // "*.*" turns into "*" and so matches "noext". The folder and the dangling link are not regular
  // files, while the link to d.map is followed. Sorting lowercases only A to Z, so "ab.map"
  // precedes "B.CTY". An empty pattern matches no name, since every name has at least one
  // character.
  const Case cases[] = {
      {"*.cty", {"a.cty", "B.CTY", "c.Cty"}},
      {"*.CTY", {"a.cty", "B.CTY", "c.Cty"}},
      {"?.map", {"d.map"}},
      {"*.map", {"ab.map", "d.map", "link.map"}},
      {"a*", {"a.cty", "ab.map"}},
      {"*", {"a.cty", "ab.map", "B.CTY", "c.Cty", "d.map", "link.map", "noext", "x.ctyx"}},
      {"*.*", {"a.cty", "ab.map", "B.CTY", "c.Cty", "d.map", "link.map", "noext", "x.ctyx"}},
      {"noext", {"noext"}},
      {"*.wdn", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ListFiles("c:\\GAME", c.pattern), c.expected) << c.pattern;
}

TEST(ListFilesTest, HostNamesAreListedInWindows1252AndUnwritableOnesLeftOut) {
  const std::string folder = testenv::Host("C:\\Maps");
  fs::create_directories(folder);
  for (const char* name : {"N\xc3\xb6rthreach.map",  // UTF-8 of o with diaeresis
                           "\xc3\x96st.map",         // O with diaeresis: sorts as O
                           "\xe4\xb8\xad.map",       // a CJK character
                           "Caf\xe9.map",            // a raw byte, not UTF-8
                           "plain.map"})
    testenv::WriteHostFile(folder + "/" + name, "x");
  struct Case {
    std::string pattern;
    std::vector<std::string> expected;
  };
  // The CJK name has no Windows-1252 form and the raw-byte name is no UTF-8, so both are dropped.
  // Sorting folds only ASCII letters, so the byte 0xD6 sorts after "plain.map".
  const Case cases[] = {
      {"*.map", {"N\xf6rthreach.map", "plain.map", "\xd6st.map"}},
      {"n?rth*", {"N\xf6rthreach.map"}},
      {"\xf6ST.MAP", {"\xd6st.map"}},
      {"Caf*", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ListFiles("C:\\Maps", c.pattern), c.expected) << c.pattern;
  // What the list names opens the file it was made from.
  EXPECT_TRUE(FileExists("C:\\Maps\\N\xf6rthreach.map"));
  // The Windows name does not reach the host file whose name holds the raw byte, so that file is
  // out of reach both by listing and by name.
  EXPECT_FALSE(FileExists("C:\\Maps\\Caf\xe9.map"));
}

TEST(ListFilesTest, AMissingFolderListsNothing) {
  EXPECT_TRUE(ListFiles("C:\\Nowhere", "*").empty());
  EXPECT_TRUE(ListFiles("", "*").empty());
  Put("C:\\Temp\\File", "x");
  // The open with O_DIRECTORY fails on a file, so nothing is listed.
  EXPECT_TRUE(ListFiles("C:\\Temp\\File", "*").empty());
}

TEST(BadNamesTest, EveryFunctionRefusesANameItCannotMap) {
  // None of these names maps to a host path: an empty name, an embedded NUL, a digit as drive, and
  // a colon inside the path.
  const std::string names[] = {"", std::string("C:\\a\0b", 6), "1:\\x", "C:\\a:b"};
  for (const std::string& name : names) {
    EXPECT_FALSE(FileExists(name));
    EXPECT_FALSE(FolderExists(name));
    EXPECT_EQ(FileLength(name), -1);
    EXPECT_FALSE(GetFileStamp(name).present());
    EXPECT_EQ(FileDateTime(name), "");
    EXPECT_FALSE(MoveFile(name, "C:\\Temp\\x"));
    EXPECT_FALSE(DeleteFile(name));
    EXPECT_FALSE(CreateFolder(name));
    EXPECT_TRUE(ListFiles(name, "*").empty());
    EXPECT_EQ(OpenFile(name, OpenMode::kAppend), 0);
  }
}

TEST(BadNamesTest, ANameTooLongForLinuxFailsQuietly) {
  // 300 bytes exceed the 255-byte limit Linux sets on one name component, and each call reports
  // failure rather than crashing.
  std::string name = "C:\\Temp\\" + std::string(300, 'a');
  EXPECT_EQ(OpenFile(name, OpenMode::kAppend), 0);
  EXPECT_FALSE(FileExists(name));
  EXPECT_FALSE(CreateFolder(name));
  EXPECT_EQ(FileLength(name), -1);
}

}  // namespace
}  // namespace platform
