/*
 * Exercises the numbered open files against real files under the test root. The tests cover how
 * numbers are handed out and refused, how lines are split, and how ReadAll returns the rest of a
 * file. They also cover how queued text lands at the close and how single bytes are read and
 * written. Files are put and read back through the host paths testenv maps the Windows names to,
 * so every check compares bytes on disk. The file table is one static table shared by all tests,
 * so a test that expects number 1 relies on the earlier ones having closed what they opened.
 */
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/platform/files.h"
#include "tests/support/test_env.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

void Put(const std::string& windows_name, const std::string& bytes) {
  testenv::WriteHostFile(testenv::Host(windows_name), bytes);
}

std::string Contents(const std::string& windows_name) {
  return testenv::ReadHostFile(testenv::Host(windows_name));
}

std::vector<std::string> ReadAllLines(const std::string& windows_name) {
  std::vector<std::string> lines;
  int number = OpenFile(windows_name, OpenMode::kInput);
  // A failed open yields one marker line, so a failed comparison shows that the open failed rather
  // than that the file was empty.
  if (number == 0) return {"(not opened)"};
  std::string line;
  while (ReadLine(number, &line)) lines.push_back(line);
  EXPECT_TRUE(CloseFile(number));
  return lines;
}

TEST(FileNumberTest, TakesTheLowestFreeNumberFromOne) {
  Put("C:\\Temp\\a", "");
  EXPECT_EQ(NextFreeFileNumber(), 1);
  int first = OpenFile("C:\\Temp\\a", OpenMode::kInput);
  int second = OpenFile("C:\\Temp\\b", OpenMode::kAppend);
  int third = OpenFile("C:\\Temp\\a", OpenMode::kInput);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(third, 3);
  EXPECT_TRUE(CloseFile(second));
  // Closing number 2 frees its slot, and the lowest free slot is handed out before any slot past
  // the table's end.
  EXPECT_EQ(NextFreeFileNumber(), 2);
  EXPECT_EQ(OpenFile("C:\\Temp\\c", OpenMode::kOutput), 2);
  // With slots 1, 2 and 3 taken again, the next number is 4.
  EXPECT_EQ(NextFreeFileNumber(), 4);
  EXPECT_TRUE(CloseFile(first));
  EXPECT_TRUE(CloseFile(2));
  EXPECT_TRUE(CloseFile(third));
  // Closing the last files pops the empty slots off the table's end, so numbering starts again
  // from 1.
  EXPECT_EQ(NextFreeFileNumber(), 1);
}

TEST(FileNumberTest, AFailedOpenTakesNoNumber) {
  EXPECT_EQ(OpenFile("C:\\Temp\\Missing", OpenMode::kInput), 0);
  // kBinary falls back to a read-only open, which also fails for a file that is not there.
  EXPECT_EQ(OpenFile("C:\\Temp\\Missing", OpenMode::kBinary), 0);
  // An append creates a missing file, but not a missing folder.
  EXPECT_EQ(OpenFile("C:\\NoFolder\\x", OpenMode::kAppend), 0);
  EXPECT_EQ(OpenFile("C:\\Temp", OpenMode::kInput), 0);  // a folder
  EXPECT_EQ(NextFreeFileNumber(), 1);
}

TEST(FileNumberTest, BadNumbersAreRefused) {
  std::string line;
  char byte;
  // 0 and -1 lie below the first number, 1 and 7 name slots of an empty table, and 1 << 30 lies
  // far past its end.
  for (int number : {0, -1, 1, 7, 1 << 30}) {
    EXPECT_FALSE(ReadLine(number, &line));
    EXPECT_FALSE(WriteText(number, "x"));
    EXPECT_FALSE(ReadByte(number, 0, &byte));
    EXPECT_FALSE(WriteByte(number, 0, 'x'));
    EXPECT_FALSE(CloseFile(number));
  }
}

TEST(ReadLineTest, SplitsLinesAtCrLfOrLf) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // Only LF ends a line. A CR just before it is dropped, and so is a CR that ends an unterminated
  // last line.
  const Case cases[] = {
      {"a=1\r\nb=2\r\n", {"a=1", "b=2"}},
      {"a=1\nb=2\n", {"a=1", "b=2"}},
      {"a=1\r\nlast", {"a=1", "last"}},  // a last line without terminator is read
      {"only", {"only"}},
      {"", {}},
      {"\r\n", {""}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"a\rb\r\n", {"a\rb"}},  // a lone CR is text
      {"last\r", {"last"}},
      {std::string("x\0y\r\n\0\r\n", 8), {std::string("x\0y", 3), std::string(1, '\0')}},
      {"\xff\xfe=\x80\r\n", {"\xff\xfe=\x80"}},
  };
  for (const Case& c : cases) {
    Put("C:\\Temp\\Lines", c.bytes);
    // Lines are split on bytes, so embedded NULs and bytes above 127 pass through unchanged.
    EXPECT_EQ(ReadAllLines("C:\\Temp\\Lines"), c.lines) << testing::PrintToString(c.bytes);
  }
}

TEST(ReadLineTest, ReadsLinesOfMegabytes) {
  // Each long line is many times the 64 KB read chunk, so ReadLine must keep refilling without
  // losing the bytes it has already scanned.
  std::string big(3 * 1024 * 1024 + 17, 'k');
  big[1000] = '=';
  Put("C:\\Temp\\Big", big + "\r\nnext\r\n" + big);
  EXPECT_EQ(ReadAllLines("C:\\Temp\\Big"), (std::vector<std::string>{big, "next", big}));
}

TEST(ReadLineTest, ManyShortLinesAcrossReadChunks) {
  std::string bytes;
  std::vector<std::string> expected;
  // The lines come to 308,890 bytes (20000 × 11 plus 88,890 digits), so line ends fall across four
  // chunk boundaries.
  for (int i = 0; i < 20000; ++i) {
    expected.push_back("key" + std::to_string(i) + "=value");
    bytes += expected.back() + "\r\n";
  }
  Put("C:\\Temp\\Many", bytes);
  EXPECT_EQ(ReadAllLines("C:\\Temp\\Many"), expected);
}

// ReadAll gives the rest of the file whatever its length against the read chunk (64 KB), after
// a first line or not, and what was added to the file after it was opened.
TEST(ReadAllTest, GivesTheRestWhateverItsLength) {
  // ReadAll first asks for the stat size plus one byte, so lengths around 65536 check a first read
  // that is shorter, equal to, or longer than one chunk.
  for (size_t length :
       {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{200000}}) {
    std::string bytes(length, 'v');
    // A letter every seventh byte makes a misplaced span show up as a mismatch.
    for (size_t i = 0; i < length; i += 7) bytes[i] = static_cast<char>('a' + i % 26);
    for (bool first_line : {false, true}) {
      Put("C:\\Temp\\Rest", "first\r\n" + bytes);
      const int number = OpenFile("C:\\Temp\\Rest", OpenMode::kInput);
      ASSERT_NE(number, 0);
      std::string line, rest;
      // After a line is read, ReadLine has buffered up to a chunk, which ReadAll must hand back
      // before it reads on.
      if (first_line) {
        ASSERT_TRUE(ReadLine(number, &line));
      }
      Put("C:\\Temp\\Rest", "first\r\n" + bytes + "added");  // the same file, grown
      ASSERT_TRUE(ReadAll(number, &rest));
      // Without the first line read, the buffer is empty and the whole file comes back, its first
      // line included.
      EXPECT_EQ(rest, (first_line ? "" : "first\r\n") + bytes + "added") << length;
      // ReadAll marks the end, so ReadLine finds nothing further.
      EXPECT_FALSE(ReadLine(number, &line)) << "at the end";
      EXPECT_TRUE(CloseFile(number));
    }
  }
}

TEST(ReadLineTest, OnlyInputFilesAreRead) {
  int number = OpenFile("C:\\Temp\\Out", OpenMode::kAppend);
  std::string line;
  // ReadLine refuses any mode but kInput, whether or not a line is given to fill.
  EXPECT_FALSE(ReadLine(number, &line));
  EXPECT_FALSE(ReadLine(number, nullptr));
  EXPECT_TRUE(CloseFile(number));
}

// The open creates a missing file, and an output file is emptied there; what is written is queued
// and lands at the close, an append's at the end of the file.
TEST(WriteTextTest, AppendAndOutputCreateAtTheOpenAndWriteAtTheClose) {
  struct Case {
    OpenMode mode;
    const char* file;    // the file, by the name it has
    const char* before;  // its contents before the open; nullptr: no file
    const char* name;    // the name it is opened by, found without regard to case
    std::vector<std::string> texts;
    const char* opened;  // its contents from the open to the close
    const char* closed;
  } cases[] = {
      {OpenMode::kAppend,
       "C:\\Temp\\Log",
       nullptr,
       "C:\\Temp\\Log",
       {"one\r\n", "two\r\n"},
       "",
       "one\r\ntwo\r\n"},
      {OpenMode::kAppend,
       "C:\\Temp\\Log",
       "one\r\ntwo\r\n",
       "C:\\TEMP\\LOG",
       {"three"},
       "one\r\ntwo\r\n",
       "one\r\ntwo\r\nthree"},
      {OpenMode::kOutput,
       "C:\\Temp\\Bank",
       "old contents\r\n",
       "C:\\Temp\\Bank",
       {"a=1\r\n"},
       "",
       "a=1\r\n"},
      {OpenMode::kOutput, "C:\\Temp\\New", nullptr, "C:\\Temp\\New", {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a removed file, and only a case with contents puts it back, so a
    // nullptr `before` means no file.
    fs::remove(testenv::Host(c.file));
    if (c.before != nullptr) Put(c.file, c.before);
    // The second case opens "C:\TEMP\LOG", which the path mapping resolves to the existing "Log"
    // by a match that ignores case.
    const int number = OpenFile(c.name, c.mode);
    ASSERT_NE(number, 0);
    EXPECT_TRUE(fs::exists(testenv::Host(c.file)));  // made at the open
    EXPECT_EQ(Contents(c.file), c.opened);
    for (const std::string& text : c.texts) EXPECT_TRUE(WriteText(number, text));
    EXPECT_EQ(Contents(c.file), c.opened);  // nothing before the close
    EXPECT_TRUE(CloseFile(number));
    EXPECT_EQ(Contents(c.file), c.closed);
  }
}

TEST(WriteTextTest, AppendsOfTwoOpenFilesDoNotOverwriteEachOther) {
  Put("C:\\Temp\\Log", "start\r\n");
  int first = OpenFile("C:\\Temp\\Log", OpenMode::kAppend);
  int second = OpenFile("C:\\Temp\\Log", OpenMode::kAppend);
  WriteText(first, "first\r\n");
  WriteText(second, "second\r\n");
  // Both opens append, so each close writes at the file's end at that moment; the second file,
  // closed first, lands first.
  EXPECT_TRUE(CloseFile(second));
  EXPECT_TRUE(CloseFile(first));
  EXPECT_EQ(Contents("C:\\Temp\\Log"), "start\r\nsecond\r\nfirst\r\n");
}

TEST(WriteTextTest, InputAndBinaryFilesTakeNoText) {
  Put("C:\\Temp\\Bank", "x");
  // kInput and kBinary files take no queued text; only kAppend and kOutput do.
  for (OpenMode mode : {OpenMode::kInput, OpenMode::kBinary}) {
    int number = OpenFile("C:\\Temp\\Bank", mode);
    EXPECT_FALSE(WriteText(number, "y"));
    EXPECT_TRUE(CloseFile(number));
  }
  EXPECT_EQ(Contents("C:\\Temp\\Bank"), "x");
}

TEST(ByteAccessTest, ReadsAndWritesSingleBytesAtPositions) {
  // 'a' is byte 0 and '2' is byte 7 of "a=1\r\nb=2\r\n", a 10-byte file.
  Put("C:\\Temp\\Bank", "a=1\r\nb=2\r\n");
  int number = OpenFile("C:\\Temp\\Bank", OpenMode::kBinary);
  ASSERT_NE(number, 0);
  char byte = 0;
  EXPECT_TRUE(ReadByte(number, 0, &byte));
  EXPECT_EQ(byte, 'a');
  EXPECT_TRUE(ReadByte(number, 7, &byte));
  EXPECT_EQ(byte, '2');
  EXPECT_TRUE(WriteByte(number, 7, '9'));
  // A NUL written at 2 replaces '1', since the byte calls carry any value.
  EXPECT_TRUE(WriteByte(number, 2, '\0'));
  // Position 10 is one past the last byte, so the read returns no byte and ReadByte fails.
  EXPECT_FALSE(ReadByte(number, 10, &byte));  // past the end
  EXPECT_FALSE(ReadByte(number, -1, &byte));
  EXPECT_FALSE(WriteByte(number, -1, 'x'));
  EXPECT_FALSE(ReadByte(number, 0, nullptr));
  EXPECT_TRUE(CloseFile(number));
  EXPECT_EQ(Contents("C:\\Temp\\Bank"), std::string("a=\0\r\nb=9\r\n", 10));
}

TEST(ByteAccessTest, AReadOnlyFileCanStillBeRead) {
  Put("C:\\Temp\\Bank", "abc");
  // With the owner allowed only to read, OpenFile's read-write open for kBinary fails and it falls
  // back to a read-only one.
  fs::permissions(testenv::Host("C:\\Temp\\Bank"), fs::perms::owner_read);
  // Root ignores the permission bits, so the fallback would not be reached.
  if (access(testenv::Host("C:\\Temp\\Bank").c_str(), W_OK) == 0) GTEST_SKIP() << "running as root";
  int number = OpenFile("C:\\Temp\\Bank", OpenMode::kBinary);
  ASSERT_NE(number, 0);
  char byte = 0;
  EXPECT_TRUE(ReadByte(number, 1, &byte));
  EXPECT_EQ(byte, 'b');
  // The descriptor from the fallback is read-only, so the single-byte write fails.
  EXPECT_FALSE(WriteByte(number, 1, 'x'));
  EXPECT_TRUE(CloseFile(number));
}

TEST(ByteAccessTest, LineAndTextCallsRefuseABinaryFile) {
  Put("C:\\Temp\\Bank", "abc\r\n");
  int number = OpenFile("C:\\Temp\\Bank", OpenMode::kBinary);
  std::string line;
  // ReadLine takes only kInput files, so a binary file is refused.
  EXPECT_FALSE(ReadLine(number, &line));
  EXPECT_TRUE(CloseFile(number));
  number = OpenFile("C:\\Temp\\Bank", OpenMode::kInput);
  char byte;
  // The byte calls take only kBinary files, so an input file is refused.
  EXPECT_FALSE(ReadByte(number, 0, &byte));
  EXPECT_FALSE(WriteByte(number, 0, 'x'));
  EXPECT_TRUE(CloseFile(number));
}

}  // namespace
}  // namespace platform
