// Finding a key's line: the text search answers what reading the file line by line answers, for
// any bytes, any line ends and any key.
#include <errno.h>
#include <sys/stat.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/data/data_test_util.h"
#include "framework/data/scan_internal.h"
#include "framework/platform/fault_injection.h"
#include "framework/platform/host_stamp.h"
#include "framework/platform/paths.h"

namespace datatest {
namespace {

using Data::internal::KeySpan;

// The first line with the key, as the format describes it: lines end at CR LF, LF or CR, the key
// is the text before the first "=" with spaces trimmed, compared without regard to case.
KeySpan LineByLine(std::string_view bytes, std::string_view key) {
  KeySpan span;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view text = bytes.substr(at, end - at);
    size_t eq = text.find('=');
    if (eq != std::string_view::npos &&
        Data::internal::EqualNoCase(Data::internal::TrimView(text.substr(0, eq)), key)) {
      span.found = true;
      span.begin = at;
      span.eq = at + eq;
      span.end = end;
      return span;
    }
    if (end == bytes.size()) break;
    at = end + (bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return span;
}

TEST(FindKey, AnswersWhatAReadLineByLineAnswers) {
  // Pieces that make lines look alike: keys in other cases and with letters beyond ASCII, blanks
  // around keys, keys inside values and inside other keys, every kind of line end.
  const std::vector<std::string> pieces = {
      "key",  "KEY",  "Key1", "key1", "1",    "100",  " ",
      "  ",   "=",    "==",   "\r\n", "\n",   "\r",   "\r\r",
      "\n\n", "x",    "\xe9", "\xc9", "\x9a", "\x8a", "a b",
      "A B",  "0",    "\t",   "k=",   "=key", "key=", std::string(1, '\0'),
      "\xff", "\x9f", "kEY"};
  const std::vector<std::string> keys = {"key",   "KEY1",  "1",     "100",     "a b",   "\xe9",
                                         "\x8a",  "x",     "k",     "key1",    "0",     "100k",
                                         "\xc9x", "key 1", "\xffk", "keY\x9f", "Key\tx"};
  std::mt19937 random(20261213);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    // Longer texts now and then, so that the search runs over many of its 16-byte steps.
    int count = static_cast<int>(random() % (round % 8 == 0 ? 300 : 24));
    for (int i = 0; i < count; ++i) bytes += pieces[random() % pieces.size()];
    for (const std::string& key : keys) {
      KeySpan fast = Data::internal::FindKey(bytes, key);
      KeySpan slow = LineByLine(bytes, key);
      ASSERT_EQ(fast.found, slow.found) << testing::PrintToString(bytes) << " key " << key;
      if (!slow.found) continue;
      ASSERT_EQ(fast.begin, slow.begin) << testing::PrintToString(bytes) << " key " << key;
      ASSERT_EQ(fast.eq, slow.eq) << testing::PrintToString(bytes) << " key " << key;
      ASSERT_EQ(fast.end, slow.end) << testing::PrintToString(bytes) << " key " << key;
    }
  }
}

TEST(FindKey, ALongFileEndedByBareCarriageReturnsIsSearchedInOnePass) {
  // Lines ended by CR alone: a search for LF from each line would cross the whole file each time.
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes += "entry" + std::to_string(i) + "=v\r";
  KeySpan span = Data::internal::FindKey(bytes, "ENTRY199999");
  ASSERT_TRUE(span.found);
  EXPECT_EQ(bytes.substr(span.begin, span.end - span.begin), "entry199999=v");
}

// Set's rewrite of a databank it knows to be tidy copies the other lines as they stand, and keeps
// a built index up to date; it must write and answer what the line by line rewrite does. The same
// Sets go to two databanks, one with the caches (and so the key index) off, from a start that is
// anything but tidy, with changes by hand between them.
TEST(TidyRewrite, WritesWhatTheLineByLineRewriteWrites) {
  const std::string fast = "C:\\Program\\Fast";
  const std::string slow = "C:\\Program\\Slow";
  const std::string start = "a=1\r\n\r\nB = 2\nno entry here\r  c =  \r\nA=dup\r\n=x\r\nd=4";
  WriteFile(fast, start);
  WriteFile(slow, start);
  const std::vector<std::string> keys = {"a", "A", "b", " c", "d", "e", "key 1", "KEY 1"};
  const std::vector<std::string> values = {"", "1", "22", "a longer value", "x y", "  7  "};
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    const std::string& key = keys[random() % keys.size()];
    const std::string& value = values[random() % values.size()];
    Data::Set(fast, key, value);
    Data::SetCachingOff(true);
    Data::Set(slow, key, value);
    Data::SetCachingOff(false);
    ASSERT_EQ(ReadFile(fast), ReadFile(slow)) << "round " << round << " " << key << "=" << value;
    // Queries look at the databank, so that its index is built and then kept up by the rewrites.
    for (int look = 0; look < 3; ++look) {
      const std::string& asked = keys[random() % keys.size()];
      std::string fast_answer = Data::Query(fast, asked);
      Data::SetCachingOff(true);
      std::string slow_answer = Data::Query(slow, asked);
      Data::SetCachingOff(false);
      ASSERT_EQ(fast_answer, slow_answer) << "round " << round << " " << asked;
    }
    // Lines by number, which the index answers from where each line starts once asked.
    if (random() % 3 == 0) {
      int32_t fast_count = Data::CountLines(fast);
      int32_t number = static_cast<int32_t>(random() % 12);
      Data::LinePair fast_line = Data::QueryByLineNumber(fast, number);
      Data::SetCachingOff(true);
      ASSERT_EQ(fast_count, Data::CountLines(slow)) << "round " << round;
      Data::LinePair slow_line = Data::QueryByLineNumber(slow, number);
      Data::SetCachingOff(false);
      ASSERT_EQ(fast_line.Key, slow_line.Key) << "round " << round << " line " << number;
      ASSERT_EQ(fast_line.Value, slow_line.Value) << "round " << round << " line " << number;
    }
    if (random() % 25 == 0) {
      // Another hand adds an untidy line: what the index knew of the file no longer holds.
      std::string bytes = ReadFile(fast) + "f=\r\n";
      WriteFile(fast, bytes);
      WriteFile(slow, bytes);
    }
  }
}

// A databank longer than the first part that a first Query reads: the same Queries and Sets go to
// two copies, one with the caches off, and another hand changes both now and then, so that the
// cached store reads its copy afresh (its first part alone when the key stands there). Keys of
// letters only, of letters and digits, in either case, near the start, past the first part and
// twice.
TEST(FirstPart, QueriesAndSetsOfALongDatabankAnswerWhatTheUncachedStoreAnswers) {
  const std::string fast = "C:\\Program\\Fast";
  const std::string slow = "C:\\Program\\Slow";
  const std::vector<std::string> keys = {"alpha",   "BRAVO", "Charlie", "delta echo", "key7",
                                         "KEY2500", "zulu",  "entry10", "Entry2999",  "absent"};
  const std::vector<std::string> values = {"", "1", "22", "a longer value than before", "x y"};
  std::mt19937 random(27);
  auto start = [&] {
    std::string bytes = "alpha=first\r\nkey7=seven\r\n";
    for (int i = 0; i < 3000; ++i) {
      bytes += "entry" + std::to_string(i) + "=value " + std::to_string(i) + "\r\n";
      if (i == 1500) bytes += "Charlie=middle\r\nBRAVO = spaced \r\n";
      if (i == 2500) bytes += "key2500=late\r\nALPHA=second\r\ndelta echo=two words\n";
    }
    ASSERT_GT(bytes.size(), 3 * platform::kFirstPart);
    WriteFile(fast, bytes);
    WriteFile(slow, bytes);
  };
  start();
  for (int round = 0; round < 300; ++round) {
    const std::string& key = keys[random() % keys.size()];
    if (random() % 3 == 0) {
      const std::string& value = values[random() % values.size()];
      Data::Set(fast, key, value);
      Data::SetCachingOff(true);
      Data::Set(slow, key, value);
      Data::SetCachingOff(false);
      ASSERT_EQ(ReadFile(fast), ReadFile(slow)) << "round " << round << " " << key << "=" << value;
    } else {
      std::string fast_answer = Data::Query(fast, key);
      Data::SetCachingOff(true);
      std::string slow_answer = Data::Query(slow, key);
      Data::SetCachingOff(false);
      ASSERT_EQ(fast_answer, slow_answer) << "round " << round << " " << key;
    }
    if (random() % 10 == 0) {
      // Another hand: the file anew, or a line put before the others.
      if (random() % 2 == 0) {
        start();
      } else {
        std::string bytes = keys[random() % keys.size()] + "=by hand\r\n" + ReadFile(fast);
        WriteFile(fast, bytes);
        WriteFile(slow, bytes);
      }
    }
  }
}

// A first Query reads the file's first part, and on only when its key does not stand whole there.
TEST(FirstPart, AFirstQueryReadsOnOnlyWhenTheKeyIsNotInTheFirstPart) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += "entry" + std::to_string(i) + "=value\r\n";
  WriteFile(kBank, bytes + "last=end\r\n");
  struct Case {
    std::string key;
    std::string answer;
    bool reads_on;
  };
  const std::vector<Case> cases = {{"ENTRY1", "value", false},
                                   {"entry4999", "value", true},
                                   {"last", "end", true},
                                   {"absent", "", true}};
  for (const Case& c : cases) {
    Data::ClearCaches();
    // The second read of the file fails: a Query that needs it answers nothing.
    platform::FailNthCall(platform::sys::Call::kRead, 2, EIO);
    std::string answer = Data::Query(kBank, c.key);
    bool read_on = platform::CallFailed();
    platform::StopFailingCalls();
    EXPECT_EQ(read_on, c.reads_on) << c.key;
    EXPECT_EQ(answer, c.reads_on ? "" : c.answer) << c.key;
    Data::ClearCaches();
    EXPECT_EQ(Data::Query(kBank, c.key), c.answer) << c.key;
  }
  // A line cut by the end of the first part is read whole.
  const size_t cut = platform::kFirstPart - 3;
  std::string tail = "cut=" + std::string(40, 'v') + "\r\n";
  WriteFile(kBank, std::string(cut - 1, '#') + "\n" + tail + bytes);
  Data::ClearCaches();
  EXPECT_EQ(Data::Query(kBank, "cut"), std::string(40, 'v'));
}

TEST(ReadHostFile, ReadsTheWholeFileWithItsStampAndTellsAMissingOneFromAnUnreadableOne) {
  WriteFile(kBank, "a=1\r\n");
  const std::string host = platform::HostPath(kBank);
  std::string bytes = "old content that is longer";
  platform::FileStamp stamp;
  EXPECT_EQ(platform::ReadHostFile(host, &bytes, &stamp), platform::HostRead::kDone);
  EXPECT_EQ(bytes, "a=1\r\n");
  EXPECT_EQ(stamp, platform::GetHostFileStamp(host));
  EXPECT_EQ(platform::ReadHostFile(host + ".missing", &bytes, &stamp), platform::HostRead::kAbsent);
  EXPECT_FALSE(stamp.present());
  // A folder is no file.
  const std::string folder = host.substr(0, host.rfind('/'));
  EXPECT_EQ(platform::ReadHostFile(folder, &bytes, &stamp), platform::HostRead::kAbsent);
  // Nor is a pipe, which is not waited on for a writer.
  ASSERT_EQ(mkfifo((folder + "/pipe").c_str(), 0600), 0);
  EXPECT_EQ(platform::ReadHostFile(folder + "/pipe", &bytes, &stamp), platform::HostRead::kAbsent);
}

}  // namespace
}  // namespace datatest
