// Queue files for their one reader: taking a file whole, holding and replacing it, appending with
// the stamp it had, and a record rewritten in place.
#include "framework/platform/queue_files.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "framework/platform/descriptor.h"
#include "framework/platform/fault_injection.h"
#include "framework/platform/files.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace platform {
namespace {

class QueueFilesTest : public testing::Test {
 protected:
  std::string queue_ = testenv::Host("C:\\Temp\\q.POF");
  std::string taken_ = testenv::Host("C:\\Temp\\q.POF.taken");
  std::string staging_ = testenv::Host("C:\\Temp\\CFP.q.POF.stage.TMP");
};

TEST_F(QueueFilesTest, SiblingIsBesideTheFileWithItsNameExactlyAsWritten) {
  EXPECT_EQ(SiblingHostPath("/r/c/Temp/q.POF", "CFP.", ".stage.TMP"),
            "/r/c/Temp/CFP.q.POF.stage.TMP");
  EXPECT_EQ(SiblingHostPath("/r/c/Temp/q.POF", "", ".taken"), "/r/c/Temp/q.POF.taken");
  EXPECT_EQ(SiblingHostPath("/r/c/Temp/", "", ".taken"), "");
}

TEST_F(QueueFilesTest, ReadFromAnOffsetGivesTheRestOfTheFile) {
  std::string content = "left over";
  EXPECT_FALSE(ReadHostFileFrom(queue_, 0, &content));
  testenv::WriteHostFile(queue_, "one\r\ntwo\r\n");
  const struct {
    int64_t offset;
    const char* rest;
  } cases[] = {{0, "one\r\ntwo\r\n"}, {5, "two\r\n"}, {10, ""}, {99, ""}};
  for (const auto& c : cases) {
    ASSERT_TRUE(ReadHostFileFrom(queue_, c.offset, &content)) << c.offset;
    EXPECT_EQ(content, c.rest) << c.offset;
  }
  // The tests of this process share one root.
  EXPECT_TRUE(RemoveHostFile(queue_));
}

TEST_F(QueueFilesTest, TakeMovesTheWholeFileAndNeverReplaces) {
  std::string content;
  EXPECT_EQ(TakeFile(queue_, taken_, 100, &content).code, Take::kNoFile);
  // An empty queue stays at its name: there is nothing to take.
  testenv::WriteHostFile(queue_, "");
  EXPECT_EQ(TakeFile(queue_, taken_, 100, &content).code, Take::kEmpty);
  EXPECT_EQ(HostFileLength(queue_), 0);
  EXPECT_EQ(HostFileLength(taken_), -1);
  testenv::WriteHostFile(queue_, "one");
  EXPECT_EQ(TakeFile(queue_, taken_, 100, &content).code, Take::kTaken);
  EXPECT_EQ(content, "one");
  EXPECT_EQ(testenv::ReadHostFile(taken_), "one");
  EXPECT_EQ(HostFileLength(queue_), -1);
  // A taken file that is still there is never overwritten by the next take.
  testenv::WriteHostFile(queue_, "two");
  const TakeResult refused = TakeFile(queue_, taken_, 100, &content);
  EXPECT_EQ(refused.code, Take::kFailed);
  EXPECT_EQ(Describe(refused.result), "cannot move " + queue_ + ": File exists");
  EXPECT_EQ(testenv::ReadHostFile(taken_), "one");
  EXPECT_EQ(testenv::ReadHostFile(queue_), "two");
}

TEST_F(QueueFilesTest, TakeWaitsForAWriterAndGivesUpWhenItStays) {
  testenv::WriteHostFile(queue_, "one\r\n");
  const int writer = OpenFile("C:\\Temp\\q.POF", OpenMode::kAppend);
  ASSERT_NE(writer, 0);
  std::string content;
  // The file leaves its name at once and is read once its writer lets go.
  const TakeResult held = TakeFile(queue_, taken_, 50, &content);
  EXPECT_EQ(held.code, Take::kHeld);
  EXPECT_EQ(Describe(held.result), "cannot lock " + taken_ + ": Device or resource busy");
  EXPECT_EQ(HostFileLength(queue_), -1);
  // A writer that comes now appends to a new file at the name.
  const int later = OpenFile("C:\\Temp\\q.POF", OpenMode::kAppend);
  ASSERT_NE(later, 0);
  WriteText(later, "three\r\n");
  CloseFile(later);
  std::thread release([&] {
    WriteText(writer, "two\r\n");
    CloseFile(writer);
  });
  EXPECT_TRUE(ReadTakenFile(taken_, 10000, &content));
  release.join();
  // The writer's text followed the name: each writer's entries stay in order across the two.
  EXPECT_EQ(content, "one\r\n");
  EXPECT_EQ(testenv::ReadHostFile(taken_), "one\r\n");
  EXPECT_EQ(testenv::ReadHostFile(queue_), "three\r\ntwo\r\n");
  EXPECT_TRUE(RemoveHostFile(taken_));
  EXPECT_TRUE(RemoveHostFile(queue_));
}

TEST_F(QueueFilesTest, ReplaceOfAHeldFileLetsWaitingWritersAppendToTheNewFile) {
  testenv::WriteHostFile(queue_, "top\r\nrest\r\n");
  testenv::WriteHostFile(staging_, "left by a reader that was killed");
  // Another program appends while the file is held: it waits until the hold ends. It starts
  // before the hold, which it would otherwise inherit.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  const Descriptor go_read(go[0]);
  const Descriptor go_write(go[1]);
  const int writer = child::Fork([&] {
    char byte;
    if (read(go[0], &byte, 1) != 1) _exit(2);
    const int number = OpenFile("C:\\Temp\\q.POF", OpenMode::kAppend);
    WriteText(number, "new\r\n");
    _exit(number != 0 && CloseFile(number) ? 0 : 1);
  });
  ASSERT_GT(writer, 0);
  HeldFile held;
  ASSERT_TRUE(HoldFile(queue_, 100, &held).ok());
  std::string content;
  ASSERT_TRUE(ReadHeldFile(held, &content));
  EXPECT_EQ(content, "top\r\nrest\r\n");
  ASSERT_EQ(write(go[1], "g", 1), 1);
  EXPECT_EQ(Describe(ReplaceHeldFile(&held, staging_, "rest\r\n")), "");
  EXPECT_EQ(child::Wait(writer), 0);
  EXPECT_EQ(testenv::ReadHostFile(queue_), "rest\r\nnew\r\n");
  EXPECT_EQ(HostFileLength(staging_), -1);
}

TEST_F(QueueFilesTest, HoldFailsOnAMissingFileAndLetGoLeavesTheFile) {
  HeldFile held;
  EXPECT_EQ(Describe(HoldFile(queue_, 10, &held)),
            "cannot open " + queue_ + ": No such file or directory");
  testenv::WriteHostFile(queue_, "x");
  ASSERT_TRUE(HoldFile(queue_, 10, &held).ok());
  LetGo(&held);
  EXPECT_EQ(testenv::ReadHostFile(queue_), "x");
  EXPECT_FALSE(held.fd.IsOpen());
}

// A hold or a replace that fails says why and where, and leaves the file as it was and no staging
// file behind.
TEST_F(QueueFilesTest, AFailedHoldOrReplaceSaysWhyAndChangesNothing) {
  enum class Fault { kHeldOpen, kReadOnly, kNoRoom, kRename };
  struct Case {
    Fault fault;
    std::string error;  // the one wording of the failure
  };
  const Case cases[] = {
      {Fault::kHeldOpen, "cannot lock " + queue_ + ": Device or resource busy"},
      // Not replaced, even by root, as a read-only file on Windows.
      {Fault::kReadOnly, "cannot replace " + queue_ + ": Permission denied"},
      {Fault::kNoRoom, "cannot write " + staging_ + ": No space left on device"},
      {Fault::kRename, "cannot replace " + queue_ + ": Input/output error"},
  };
  for (const Case& c : cases) {
    testenv::WriteHostFile(queue_, "top\r\nrest\r\n");
    if (c.fault == Fault::kReadOnly) chmod(queue_.c_str(), 0444);
    const int other =
        c.fault == Fault::kHeldOpen ? OpenFile("C:\\Temp\\q.POF", OpenMode::kInput) : 0;
    HeldFile held;
    Result result = HoldFile(queue_, 10, &held);
    if (result.ok()) {
      if (c.fault == Fault::kNoRoom) FailNthCall(sys::Call::kWrite, 1, ENOSPC);
      if (c.fault == Fault::kRename) FailNthCall(sys::Call::kRename, 1, EIO);
      result = ReplaceHeldFile(&held, staging_, "rest\r\n");
      StopFailingCalls();
    }
    if (other != 0) CloseFile(other);
    EXPECT_EQ(Describe(result), c.error);
    EXPECT_FALSE(held.fd.IsOpen()) << c.error;
    EXPECT_EQ(testenv::ReadHostFile(queue_), "top\r\nrest\r\n") << c.error;
    EXPECT_EQ(HostFileLength(staging_), -1) << c.error;
    chmod(queue_.c_str(), 0600);
  }
}

TEST_F(QueueFilesTest, AppendingKnowsTheFileAsItWasOpened) {
  testenv::WriteHostFile(queue_, "abc");
  AppendingFile file;
  ASSERT_TRUE(OpenAppending(queue_, &file).ok());
  uint64_t inode = 0;
  int64_t length = 0;
  ASSERT_TRUE(HostFileIdentity(queue_, &inode, &length));
  EXPECT_EQ(file.inode, inode);
  EXPECT_EQ(file.length_at_open, 3);
  EXPECT_TRUE(AppendBytes(&file, "de").ok());
  EXPECT_TRUE(CloseAppending(&file));
  EXPECT_EQ(testenv::ReadHostFile(queue_), "abcde");
  const std::string missing = testenv::Host("C:\\Missing\\q.POF");
  EXPECT_EQ(Describe(OpenAppending(missing, &file)),
            "cannot open " + missing + ": No such file or directory");
  // An append that finds no room is taken back whole, and says so.
  ASSERT_TRUE(OpenAppending(queue_, &file).ok());
  FailNthCall(sys::Call::kWrite, 1, EFBIG);
  const Result appended = AppendBytes(&file, "fg");
  StopFailingCalls();
  EXPECT_TRUE(NoRoom(appended));
  EXPECT_EQ(Describe(appended), "cannot write " + queue_ + ": File too large");
  EXPECT_TRUE(CloseAppending(&file));
  EXPECT_EQ(testenv::ReadHostFile(queue_), "abcde");
}

TEST_F(QueueFilesTest, RecordIsTheLastOneWrittenWhateverItsLength) {
  const std::string path = testenv::Host("C:\\Temp\\q.progress");
  EXPECT_EQ(ReadRecord(path), "");
  RecordFile file;
  bool created = false;
  ASSERT_TRUE(OpenRecordFile(path, &file, &created));
  EXPECT_TRUE(created);
  EXPECT_TRUE(WriteRecord(&file, "a long first record"));
  EXPECT_TRUE(WriteRecord(&file, "short"));
  EXPECT_EQ(ReadRecord(path), "short");
  EXPECT_FALSE(WriteRecord(&file, std::string(5000, 'x')));
  EXPECT_EQ(ReadRecord(path), "short");
  CloseRecordFile(&file);
  ASSERT_TRUE(OpenRecordFile(path, &file, &created));
  EXPECT_FALSE(created);
  EXPECT_EQ(ReadRecord(path), "short");
  CloseRecordFile(&file);
  EXPECT_TRUE(RemoveHostFile(path));
  EXPECT_TRUE(RemoveHostFile(path));  // gone already is gone
}

}  // namespace
}  // namespace platform
