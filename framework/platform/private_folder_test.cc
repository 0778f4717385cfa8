/*
 * Tests ChoosePrivateTempFolder on folders of each mode, on a missing folder, a folder given to
 * another user, and a name planted inside a shared folder, checking the folder chosen, its note
 * and the mode the folder ends with. The last test checks that files and folders made through the
 * framework come out 0600 and 0700 even under umask 0.
 */
#include "framework/platform/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "framework/platform/files.h"
#include "framework/platform/paths.h"
#include "tests/support/test_env.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The name the chooser makes inside a folder others can write, "zun-1000" for user 1000.
const std::string kOwn = "zun-" + std::to_string(geteuid());

// lstat reports a link as a link rather than its target; 0 when nothing is there, so no mode check
// passes by accident.
mode_t ModeOf(const std::string& host) {
  struct stat st;
  return lstat(host.c_str(), &st) == 0 ? st.st_mode : 0;
}

void MakeFolder(const std::string& windows_name, mode_t mode) {
  fs::create_directories(testenv::Host(windows_name));
  // Set after creation because create_directories applies the umask, which could strip the write
  // bits and sticky bit the cases need.
  chmod(testenv::Host(windows_name).c_str(), mode);
}

TEST(ChoosePrivateTempFolder, KeepsAPrivateFolderAndReplacesOneOthersCanWrite) {
  struct Case {
    mode_t mode;
    bool replaced;
  } cases[] = {
      {0700, false}, {0755, false}, {0775, true}, {0777, true}, {01777, true}, {0757, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A fresh folder per case (C:\Shared1, C:\Shared2 ...), so no case finds the private folder an
    // earlier case made.
    std::string folder = "C:\\Shared" + std::to_string(++n);
    MakeFolder(folder, c.mode);
    TempFolderChoice choice = ChoosePrivateTempFolder(folder);
    if (!c.replaced) {
      EXPECT_EQ(choice.folder, folder) << std::oct << c.mode;
      EXPECT_EQ(choice.note, "");
      continue;
    }
    EXPECT_EQ(choice.folder, folder + "\\" + kOwn) << std::oct << c.mode;
    EXPECT_EQ(choice.note, "Temp folder [" + folder + "] can be written by others; using [" +
                               folder + "\\" + kOwn + "] instead");
    EXPECT_EQ(ModeOf(HostPath(choice.folder)), S_IFDIR | 0700);
    // The next run makes the same choice and finds its own folder there.
    EXPECT_EQ(ChoosePrivateTempFolder(folder).folder, choice.folder);
  }
}

TEST(ChoosePrivateTempFolder, MissingFolderIsTakenAsItIs) {
  EXPECT_EQ(ChoosePrivateTempFolder("C:\\Nowhere").folder, "C:\\Nowhere");
  EXPECT_FALSE(fs::exists(testenv::Host("C:\\Nowhere")));
}

TEST(ChoosePrivateTempFolder, OwnFolderLeftOpenByTheUmaskIsClosed) {
  MakeFolder("C:\\Shared", 0777);
  // 0755 stands for the user's own folder made under a loose umask: it is tightened to 0700, not
  // refused.
  MakeFolder("C:\\Shared\\" + kOwn, 0755);
  EXPECT_EQ(ChoosePrivateTempFolder("C:\\Shared").folder, "C:\\Shared\\" + kOwn);
  EXPECT_EQ(ModeOf(testenv::Host("C:\\Shared\\" + kOwn)), S_IFDIR | 0700);
}

TEST(ChoosePrivateTempFolder, PlantedNameInsideFallsBackToTheProgramFolder) {
  // Another user (or a planted link) took the name: neither is used.
  MakeFolder("C:\\Shared", 0777);
  MakeFolder("C:\\Elsewhere", 0777);
  fs::create_directory_symlink(testenv::Host("C:\\Elsewhere"),
                               testenv::Host("C:\\Shared\\" + kOwn));
  MakeFolder("C:\\Shared2", 0777);
  testenv::WriteHostFile(testenv::Host("C:\\Shared2\\" + kOwn), "planted");
  for (const char* folder : {"C:\\Shared", "C:\\Shared2"}) {
    TempFolderChoice choice = ChoosePrivateTempFolder(folder);
    EXPECT_EQ(choice.folder, "C:\\Program") << folder;
    EXPECT_NE(choice.note.find("is not this user's own"), std::string::npos) << choice.note;
  }
  // Still empty, so nothing was made or written through the planted link.
  EXPECT_TRUE(fs::is_empty(testenv::Host("C:\\Elsewhere")));
}

TEST(ChoosePrivateTempFolder, FolderOfAnotherUserIsNotUsedAsItIs) {
  // Only root may chown a folder to uid 65534.
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  MakeFolder("C:\\Theirs", 0755);
  ASSERT_EQ(chown(testenv::Host("C:\\Theirs").c_str(), 65534, 65534), 0);
  TempFolderChoice choice = ChoosePrivateTempFolder("C:\\Theirs");
  EXPECT_EQ(choice.folder, "C:\\Theirs\\" + kOwn);
  struct stat st;
  ASSERT_EQ(lstat(HostPath(choice.folder).c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(FrameworkFiles, AreTheUsersAloneWhateverTheUmask) {
  // Umask 0 leaves the framework's own modes as the only thing keeping the file and folder
  // private.
  mode_t previous = umask(0);
  int file = OpenFile("C:\\Temp\\Made", OpenMode::kAppend);
  ASSERT_NE(file, 0);
  WriteText(file, "x=1\r\n");
  CloseFile(file);
  bool made = CreateFolder("C:\\Temp\\Folder");
  umask(previous);
  ASSERT_TRUE(made);
  EXPECT_EQ(ModeOf(testenv::Host("C:\\Temp\\Made")), S_IFREG | 0600);
  EXPECT_EQ(ModeOf(testenv::Host("C:\\Temp\\Folder")), S_IFDIR | 0700);
}

}  // namespace
}  // namespace platform
