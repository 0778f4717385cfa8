// Sharing between programs: a file held open by one cannot be moved away or deleted by another,
// and no appended text is lost while a reader keeps moving the file away.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/platform/files.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace platform {
namespace {

// Another program, forked: opens a file, says so, and closes it when told to.
class Holder {
 public:
  Holder(const std::string& name, OpenMode mode) {
    if (pipe(ready_) != 0 || pipe(release_) != 0) return;
    pid_ = child::Fork([&] {
      int number = OpenFile(name, mode);
      char answer = number != 0 ? 'y' : 'n';
      if (write(ready_[1], &answer, 1) != 1) _exit(2);
      char go;
      if (read(release_[0], &go, 1) != 1) _exit(3);
      if (mode == OpenMode::kAppend) WriteText(number, "held\r\n");
      _exit(CloseFile(number) ? 0 : 4);
    });
    char answer = 0;
    opened_ = pid_ > 0 && read(ready_[0], &answer, 1) == 1 && answer == 'y';
  }
  ~Holder() { Release(); }
  bool opened() const { return opened_; }
  // Lets the holder close its file; true when it closed it without error.
  bool Release() {
    if (pid_ <= 0) return false;
    char go = 'g';
    bool ok = write(release_[1], &go, 1) == 1;
    ok = child::Wait(pid_) == 0 && ok;
    pid_ = -1;
    for (int fd : {ready_[0], ready_[1], release_[0], release_[1]}) close(fd);
    return ok;
  }

 private:
  pid_t pid_ = -1;
  int ready_[2] = {-1, -1};
  int release_[2] = {-1, -1};
  bool opened_ = false;
};

TEST(SharingTest, AFileHeldOpenByAnotherProgramCannotBeMovedOrDeleted) {
  const OpenMode modes[] = {OpenMode::kInput, OpenMode::kAppend, OpenMode::kOutput,
                            OpenMode::kBinary};
  for (OpenMode mode : modes) {
    SCOPED_TRACE(static_cast<int>(mode));
    testenv::WriteHostFile(testenv::Host("C:\\Temp\\Bank"), "a=1\r\n");
    Holder holder("C:\\Temp\\Bank", mode);
    ASSERT_TRUE(holder.opened());
    EXPECT_FALSE(MoveFile("C:\\Temp\\Bank", "C:\\Temp\\Swap"));
    EXPECT_FALSE(DeleteFile("C:\\Temp\\Bank"));
    EXPECT_TRUE(FileExists("C:\\Temp\\Bank"));
    EXPECT_FALSE(FileExists("C:\\Temp\\Swap"));
    ASSERT_TRUE(holder.Release());
    EXPECT_TRUE(MoveFile("C:\\Temp\\Bank", "C:\\Temp\\Swap"));
    EXPECT_TRUE(DeleteFile("C:\\Temp\\Swap"));
  }
}

TEST(SharingTest, AFileHeldOpenInThisProgramCannotBeMovedEither) {
  testenv::WriteHostFile(testenv::Host("C:\\Temp\\Bank"), "a=1\r\n");
  int number = OpenFile("C:\\Temp\\Bank", OpenMode::kInput);
  EXPECT_FALSE(MoveFile("C:\\Temp\\Bank", "C:\\Temp\\Swap"));
  EXPECT_FALSE(DeleteFile("C:\\Temp\\Bank"));
  EXPECT_TRUE(CloseFile(number));
  EXPECT_TRUE(DeleteFile("C:\\Temp\\Bank"));
}

// A host file opened for reading with an flock taken by hand (LOCK_SH or LOCK_EX); -1 on failure.
int OpenLocked(const std::string& host, int operation) {
  int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0 && flock(fd, operation) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

TEST(SharingTest, ADeleteWaitsOutAMomentaryHolder) {
  // A writer that opened the file just before it was moved aside lets go at once; the delete of
  // the moved file must not fail on it and leave the file behind. The holder here lets go as soon
  // as the delete has tried once (and closed its try).
  const std::string host = testenv::Host("C:\\Temp\\Swap");
  testenv::WriteHostFile(host, "a=1\r\n");
  int held = OpenLocked(host, LOCK_SH);
  ASSERT_GE(held, 0);
  int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, host.c_str(), IN_CLOSE_NOWRITE), 0);

  bool deleted = false;
  std::thread deleter([&] { deleted = DeleteFile("C:\\Temp\\Swap"); });
  struct pollfd tried = {watch, POLLIN, 0};
  EXPECT_EQ(poll(&tried, 1, 10000), 1);
  close(held);
  deleter.join();
  close(watch);
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(FileExists("C:\\Temp\\Swap"));
}

// true when /proc/locks shows an flock request waiting on the inode.
bool SomeoneWaitsForLock(ino_t inode) {
  std::ifstream locks("/proc/locks");
  std::string line;
  std::string tail = ":" + std::to_string(inode) + " ";
  while (std::getline(locks, line))
    if (line.find("->") != std::string::npos && line.find(tail) != std::string::npos) return true;
  return false;
}

TEST(SharingTest, AnAppendWaitingWhileTheFileIsMovedAwayLandsUnderTheName) {
  const std::string bank = testenv::Host("C:\\Temp\\Bank");
  testenv::WriteHostFile(bank, "old\r\n");
  // Play the mover by hand: hold the exclusive lock, as MoveFile does while it renames.
  int mover = OpenLocked(bank, LOCK_EX);
  ASSERT_GE(mover, 0);
  struct stat st;
  ASSERT_EQ(fstat(mover, &st), 0);

  bool closed = false;
  std::thread appender([&] {
    int number = OpenFile("C:\\Temp\\Bank", OpenMode::kAppend);
    WriteText(number, "new\r\n");
    closed = CloseFile(number);
  });
  ASSERT_TRUE(testenv::WaitFor([&] { return SomeoneWaitsForLock(st.st_ino); }));
  ASSERT_EQ(rename(bank.c_str(), testenv::Host("C:\\Temp\\Swap").c_str()), 0);
  close(mover);
  appender.join();

  EXPECT_TRUE(closed);
  EXPECT_EQ(testenv::ReadHostFile(testenv::Host("C:\\Temp\\Swap")), "old\r\n");
  EXPECT_EQ(testenv::ReadHostFile(bank), "new\r\n");
}

TEST(SharingTest, NoAppendIsLostOrTornWhileAReaderMovesTheFileAway) {
  constexpr int kWriters = 4;
  constexpr int kEntries = 150;
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const int pid = child::Fork([w] {
      for (int e = 0; e < kEntries; ++e) {
        int number = OpenFile("C:\\Temp\\Queue", OpenMode::kAppend);
        if (number == 0) _exit(1);
        // A long entry, so a torn write would show.
        WriteText(number, "w" + std::to_string(w) + " e" + std::to_string(e) + " " +
                              std::string(3000, static_cast<char>('a' + w)) + "\r\n");
        if (!CloseFile(number)) _exit(2);
      }
    });
    ASSERT_GT(pid, 0);
    writers.push_back(pid);
  }

  std::string collected;
  auto take = [&] {
    if (!MoveFile("C:\\Temp\\Queue", "C:\\Temp\\Swap")) return;  // held just now: next round
    collected += testenv::ReadHostFile(testenv::Host("C:\\Temp\\Swap"));
    EXPECT_TRUE(DeleteFile("C:\\Temp\\Swap"));
  };
  while (!writers.empty()) {
    take();
    int status = -1;
    if (child::HasEnded(writers.back(), &status)) {
      EXPECT_EQ(status, 0);
      writers.pop_back();
    }
  }
  take();

  std::map<std::string, int> seen;
  std::istringstream lines(collected);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\r');
    std::istringstream parts(line);
    std::string writer, entry, body;
    parts >> writer >> entry >> body;
    ASSERT_EQ(body, std::string(3000, static_cast<char>('a' + (writer[1] - '0')))) << "torn entry";
    ++seen[writer + " " + entry];
    ++count;
  }
  EXPECT_EQ(count, kWriters * kEntries);
  EXPECT_EQ(seen.size(), static_cast<size_t>(kWriters * kEntries));
}

}  // namespace
}  // namespace platform
