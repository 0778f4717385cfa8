/*
 * Exercises the queue format on one file, q.POF in the program folder: writing entries, reading
 * and removing the top entry across odd layouts, taking away entries without text, failures that
 * must leave the queue as it was, and the CFP log records. The helpers read and write the host
 * files directly, so the checks see exact bytes. SwapFiles gathers any CFP.* file left in the temp
 * dir or beside the queue.
 */
#include <signal.h>
#include <sys/resource.h>

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/file/file.h"
#include "framework/platform/files.h"
#include "tests/support/test_env.h"

namespace {

const char kQueue[] = "C:\\Program\\q.POF";

std::string QueueBytes() {
  return testenv::ReadHostFile(testenv::Host(kQueue));
}
void SetQueue(const std::string& bytes) {
  testenv::WriteHostFile(testenv::Host(kQueue), bytes);
}
std::string CfpLog() {
  return testenv::ReadHostFile(testenv::Host("C:\\Program\\CFP_use.log"));
}

// Swap and staging files left in the temp dir or beside the queue.
std::vector<std::string> SwapFiles() {
  std::vector<std::string> files = platform::ListFiles("C:\\Temp", "CFP.*");
  for (const std::string& file : platform::ListFiles("C:\\Program", "CFP.*")) {
    files.push_back(file);
  }
  return files;
}

TEST(WriteEntry, AppendsAHeaderLineAndTheText) {
  File::WriteEntry("q.POF", "hello");
  File::WriteEntry("q.POF", "a\r\nb");
  // Each header carries date, time and an optional fraction; the text "a\r\nb" goes in unchanged
  // as two lines.
  std::regex entries(
      R"(^--- Entry by CFP Default on \d\d-\d\d-\d{4} \d\d:\d\d:\d\d(\.0*[1-9]\d{0,6})?\r\nhello\r\n)"
      R"(--- Entry by CFP Default on \d\d-\d\d-\d{4} \d\d:\d\d:\d\d(\.0*[1-9]\d{0,6})?\r\na\r\nb\r\n$)");
  EXPECT_TRUE(std::regex_match(QueueBytes(), entries)) << QueueBytes();
}

TEST(WriteEntry, BlankTextOrPathWritesNothingButALineBreakIsText) {
  struct Case {
    const char* path;
    const char* text;
    bool written;
  } cases[] = {
      {"q.POF", "", false}, {"q.POF", "   ", false}, {"", "x", false},
      {"  ", "x", false},   {"q.POF", "\r\n", true},
  };
  for (const Case& c : cases) {
    // The queue file is removed before each case, so its existence alone shows whether anything
    // was written.
    std::remove(testenv::Host(kQueue).c_str());
    File::WriteEntry(c.path, c.text);
    // Trim does not strip CR LF, so "\r\n" counts as text. FormatEntry then gives header, CR LF,
    // the text's CR LF and a closing CR LF.
    EXPECT_EQ(platform::FileExists(kQueue), c.written) << "[" << c.text << "]";
  }
  // A line break alone gives the header and two empty lines.
  EXPECT_TRUE(QueueBytes().ends_with("\r\n\r\n\r\n")) << QueueBytes();
}

struct QueueCase {
  const char* name;
  const char* before;
  const char* top;    // what ReadTopEntry answers
  const char* after;  // the queue file after DeleteTopEntry
};

// Any line starting with "---" is a header, so "---b" begins the second entry. Lines before the
// first header join the first entry. A last line without a terminator gets CR LF from
// WithLineBreaks when the rest is rewritten.
const QueueCase kQueueCases[] = {
    {"one entry", "---h1\r\nhello\r\n", "hello\r\n", ""},
    {"two entries", "---h1\r\nfirst\r\n--- h2 \r\nsecond\r\n", "first\r\n",
     "--- h2 \r\nsecond\r\n"},
    {"no header", "a\r\nb\r\n", "a\r\nb\r\n", ""},
    {"lines before the first header", "stray\r\n---h1\r\nx\r\n---h2\r\ny\r\n", "stray\r\nx\r\n",
     "---h2\r\ny\r\n"},
    {"two-line text", "---h1\r\na\r\nb\r\n", "a\r\nb\r\n", ""},
    {"text line starting with dashes", "---h1\r\na\r\n---b\r\nc\r\n", "a\r\n", "---b\r\nc\r\n"},
    {"last line without terminator", "---h1\r\nx\r\n---h2\r\ny", "x\r\n", "---h2\r\ny\r\n"},
};

TEST(ReadTopEntry, AnswersTheTextLinesOfTheTopEntry) {
  for (const QueueCase& c : kQueueCases) {
    SetQueue(c.before);
    EXPECT_EQ(File::ReadTopEntry("q.POF"), c.top) << c.name;
    EXPECT_EQ(QueueBytes(), c.before) << c.name << ": reading changes nothing";
  }
}

TEST(DeleteTopEntry, RemovesExactlyTheLinesThatTheReadLookedAt) {
  for (const QueueCase& c : kQueueCases) {
    SetQueue(c.before);
    File::DeleteTopEntry("q.POF");
    // Removing the only entry leaves an empty queue file, not a missing one, because the staging
    // file is renamed over it.
    EXPECT_TRUE(platform::FileExists(kQueue)) << c.name;
    EXPECT_EQ(QueueBytes(), c.after) << c.name;
    EXPECT_TRUE(SwapFiles().empty()) << c.name;
  }
}

TEST(ReadTopEntry, MissingOrEmptyQueueReadsEmpty) {
  EXPECT_EQ(File::ReadTopEntry("q.POF"), "");
  SetQueue("");
  EXPECT_EQ(File::ReadTopEntry("q.POF"), "");
  EXPECT_EQ(File::ReadTopEntry("  "), "");
  // Removal on an empty file fails with ENODATA and writes nothing.
  File::DeleteTopEntry("q.POF");
  EXPECT_EQ(QueueBytes(), "");
}

TEST(ReadTopEntry, EntriesWithoutTextAreTakenAwaySoTheQueueGoesOn) {
  struct Case {
    const char* before;
    const char* top;
    const char* after_read;
  } cases[] = {
      {"---empty\r\n---h2\r\nnext\r\n", "next\r\n", "---h2\r\nnext\r\n"},
      {"---e1\r\n---e2\r\n---h3\r\nthird\r\n", "third\r\n", "---h3\r\nthird\r\n"},
      {"---empty at the end\r\n", "", ""},
  };
  for (const auto& c : cases) {
    SetQueue(c.before);
    EXPECT_EQ(File::ReadTopEntry("q.POF"), c.top) << c.before;
    EXPECT_EQ(QueueBytes(), c.after_read) << c.before;
  }
}

TEST(DeleteTopEntry, AnEmptyTopEntryIsRemovedLikeAnyOther) {
  // DeleteTopEntry removes without only_if_empty, so the empty entry goes like any other.
  SetQueue("---empty\r\n---h2\r\nnext\r\n");
  File::DeleteTopEntry("q.POF");
  EXPECT_EQ(QueueBytes(), "---h2\r\nnext\r\n");
}

TEST(Queue, ReaderTakesEveryEntryOnceInOrder) {
  for (int i = 1; i <= 20; ++i) File::WriteEntry("q.POF", "message " + std::to_string(i));
  for (int i = 1; i <= 20; ++i) {
    std::string top = File::ReadTopEntry("q.POF");
    // ReadTopEntry ends each line with CR LF, which TrimLineBreaks cuts off before the comparison.
    EXPECT_EQ(File::TrimLineBreaks(top), "message " + std::to_string(i));
    File::DeleteTopEntry("q.POF");
  }
  EXPECT_EQ(File::ReadTopEntry("q.POF"), "");
  EXPECT_EQ(platform::FileLength(kQueue), 0);
  EXPECT_TRUE(SwapFiles().empty());
}

TEST(DeleteTopEntry, QueueHeldOpenByAnotherStaysAsItWas) {
  SetQueue("---h1\r\nfirst\r\n---h2\r\nsecond\r\n");
  // While this open lasts, RemoveTop cannot hold the queue, so it keeps the entry and writes no
  // staging file.
  int held = platform::OpenFile(kQueue, platform::OpenMode::kInput);
  ASSERT_NE(held, 0);
  File::DeleteTopEntry("q.POF");
  platform::CloseFile(held);
  EXPECT_EQ(QueueBytes(), "---h1\r\nfirst\r\n---h2\r\nsecond\r\n");
  EXPECT_TRUE(SwapFiles().empty());
}

TEST(DeleteTopEntry, RestThatCannotBeWrittenIsNotLost) {
  // Big enough that the rest of the queue cannot be written under the file-size limit below,
  // while the move to the swap file needs no room at all.
  std::string queue = "---h1\r\nfirst\r\n---h2\r\n" + std::string(600, 'x') + "\r\n";
  SetQueue(queue);
  File::InitInterfaceFileAccess();
  // SIGXFSZ is ignored so that a write beyond RLIMIT_FSIZE fails with an error instead of ending
  // the process.
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = {100, 100};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  File::DeleteTopEntry("q.POF");
  EXPECT_EQ(QueueBytes(), queue);
  EXPECT_TRUE(SwapFiles().empty());
}

TEST(WriteEntry, EntryCutShortByTheFileSizeLimitIsTakenBack) {
  const std::string queue = "---h1\r\nfirst\r\n";
  SetQueue(queue);
  signal(SIGXFSZ, SIG_IGN);
  // Room for the start of the entry only: the part that got in must not stay.
  struct rlimit limit = {queue.size() + 30, RLIM_INFINITY};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  EXPECT_FALSE(File::WriteEntryChecked("q.POF", std::string(200, 'y')).ok());
  EXPECT_EQ(QueueBytes(), queue);
  limit.rlim_cur = RLIM_INFINITY;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  // With the limit lifted, a write succeeds, and the original entry is still on top.
  EXPECT_TRUE(File::WriteEntryChecked("q.POF", "z").ok());
  EXPECT_EQ(File::ReadTopEntry("q.POF"), "first\r\n");
}

TEST(QueueLog, RecordsWritesReadsAndRemovals) {
  File::StartCfpLog(false);
  File::WriteEntry("q.POF", "hello");
  File::ReadTopEntry("q.POF");
  File::DeleteTopEntry("q.POF");
  std::string stamp = R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d(\.0*[1-9]\d{0,6})?)";
  // The write and the read both show file number 1, the number their open took. The removal shows
  // the held queue as 1 and the staging file as 2, which is held_number + 1.
  std::regex records(
      "Wrote down \\(C:\\\\Program\\\\q\\.POF, 1\\):\r\n --- Entry by CFP Default on " + stamp +
      "\\| hello\r\n" + stamp + "\\| Read \\(C:\\\\Program\\\\q\\.POF, 1\\): \\[hello\r\n\\]\r\n" +
      stamp +
      "\\| Deleted top entry from C:\\\\Program\\\\q\\.POF, 1, swap "
      "C:\\\\Program\\\\CFP\\.q\\.POF\\.stage\\.TMP, 2\r\n$");
  EXPECT_TRUE(std::regex_search(CfpLog(), records)) << CfpLog();
}

TEST(QueueLog, WrittenEvenWhenTheQueueCannotBeOpened) {
  File::StartCfpLog(false);
  // The record is written even though the append fails, and the number shown is the next free one,
  // 1.
  File::WriteEntry("C:\\NoSuchFolder\\q.POF", "lost");
  EXPECT_NE(CfpLog().find("Wrote down (C:\\NoSuchFolder\\q.POF, 1):"), std::string::npos)
      << CfpLog();
}

}  // namespace
