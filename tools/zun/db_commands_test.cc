// The console's databank commands, run through the real zun program.
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/platform/paths.h"
#include "tests/support/log_texts.h"
#include "tests/support/test_env.h"
#include "tools/zun/zun_process_testutil.h"

namespace {

using Words = std::vector<std::string>;
using zuntest::RunZun;

// The databank file that every "People" case works on; the cases and the resolve test show that
// the bare name "People", "./People" and "../Program/People" all reach this Windows name below the
// program folder.
const char kBank[] = "C:\\Program\\People";
// A serial list under the prefix "Object", numbered 1 to 3 with no gap, so next-serial answers 4;
// the lines end in CRLF, as a stored databank does.
const char kList[] = "Object1=a\r\nObject2=b\r\nObject3=c\r\n";

// Reads a databank's bytes through its host path, so expectations compare the stored text exactly,
// CRLF line ends included.
std::string Read(const std::string& name) {
  return testenv::ReadHostFile(platform::HostPath(name));
}
// Writes the bytes straight to the host file, bypassing the databank code, so each case begins
// from exactly the text it gives.
void Write(const std::string& name, const std::string& bytes) {
  testenv::WriteHostFile(platform::HostPath(name), bytes);
}

// The texts of the console's activity log, without their time prefix.
std::vector<std::string> LogTexts() {
  // The log's Windows name; the Script and LogCommand tests read and write this same file.
  return testenv::LogRecordTexts("C:\\Program\\Database_IO.log");
}

// Each case writes its starting text, runs one zun process, and checks status, standard output,
// standard error and the bytes left behind; a fresh process per case keeps caches from carrying
// over.
TEST(DbCommands, EachCommandRunsItsOperationAndPrintsItsResult) {
  struct Case {
    const char* before;
    Words args;
    const char* out;
    const char* after;  // nullptr: the databank is gone
    int status = 0;     // 1: nothing found, with the reason on standard error
  } cases[] = {
      {"a=1\r\n", {"db", "query", "People", "a"}, "1\n", "a=1\r\n"},
      {"a=1\r\n", {"db", "query", "People", "b"}, "\n", "a=1\r\n", 1},
      {"a=1\r\n", {"db", "set", "People", "b", "two words"}, "", "a=1\r\nb=two words\r\n"},
      {"a=1\r\nb=2\r\n", {"db", "set", "People", "a", ""}, "", "b=2\r\n"},
      {"a=1\r\nk=1\r\nK=2\r\n", {"db", "remove", "People", "k"}, "", "a=1\r\n"},
      {"a=red apple\r\nb=green apple\r\n", {"db", "find", "People", "APPLE"}, "b\n", nullptr},
      {"a=1\r\n", {"db", "delete", "People"}, "", nullptr},
      {"a=1\r\nb=2\r\n\r\n", {"db", "count", "People"}, "2\n", nullptr},
      {"a = 1\r\nb=2\r\n", {"db", "line", "People", "1"}, "a=1\n", nullptr},
      {"a=1\r\n", {"db", "line", "People", "9"}, "=\n", nullptr, 1},
      {"a=1\r\n", {"db", "find", "People", "pear"}, "\n", nullptr, 1},
      {kList, {"db", "find-serial", "People", "Object", "d"}, "\n", nullptr, 1},
      {kList, {"db", "serial-number", "People", "Object", "d"}, "0\n", nullptr, 1},
      {kList, {"db", "next-serial", "People", "Object"}, "4\n", nullptr},
      {"Object1=a\r\n",
       {"db", "append-serial", "People", "Object", "b"},
       "",
       "Object1=a\r\nObject2=b\r\n"},
      {"Object1=a\r\n",
       {"db", "add-serial", "People", "Object", "c", "3"},
       "",
       "Object1=a\r\nObject3=c\r\n"},
      {kList, {"db", "find-serial", "People", "Object", "B"}, "Object2\n", nullptr},
      {kList, {"db", "serial-number", "People", "Object", "c"}, "3\n", nullptr},
      {kList, {"db", "remove-serial", "People", "Object", "b"}, "", "Object1=a\r\nObject2=c\r\n"},
      {kList,
       {"db", "remove-serial-number", "People", "Object", "1"},
       "",
       "Object1=c\r\nObject2=b\r\n"},
      // A value the list does not hold, or a number outside it, changes nothing.
      {kList, {"db", "remove-serial", "People", "Object", "d"}, "", kList},
      {kList, {"db", "remove-serial-number", "People", "Object", "4"}, "", kList},
      {kList, {"db", "remove-serial-number", "People", "Object", "0"}, "", kList},
      {"Object1=a\r\n\r\nz=1\r\n",
       {"db", "remove-all-serials", "People", "Object"},
       "",
       "\r\nz=1\r\n"},
      {"a=1\r\n\r\nnote\r\n",
       {"db", "dump", "People"},
       "    1  a=1\n    2  \n    3  note\n",
       nullptr},
      // Host paths become Windows names; the test runs in the program folder.
      {"a=1\r\n", {"db", "query", "./People", "a"}, "1\n", nullptr},
      {"a=1\r\n", {"db", "set", "../Program/People", "b", "2"}, "", "a=1\r\nb=2\r\n"},
  };
  // Rewriting kBank before every case makes the cases independent of their order, even though some
  // of them change or delete the file.
  for (const Case& c : cases) {
    Write(kBank, c.before);
    zuntest::Result result = RunZun(c.args);
    // The joined words, with a trailing space, only label failure messages.
    std::string command;
    for (const std::string& word : c.args) command += word + " ";
    EXPECT_EQ(result.status, c.status) << command << result.err;
    EXPECT_EQ(result.out, c.out) << command;
    // Standard error holds the reason exactly when the status is 1, and stays empty on success.
    EXPECT_EQ(result.err.empty(), c.status == 0) << command << result.err;
    // A null after also covers cases that only read, which skip the byte check; the delete case is
    // checked separately below.
    if (c.after != nullptr) {
      EXPECT_EQ(Read(kBank), c.after) << command;
    }
    // The file must be gone at its host path, not merely emptied or marked.
    if (c.args[1] == "delete") {
      EXPECT_FALSE(std::filesystem::exists(platform::HostPath(kBank)));
    }
  }
}

// Ensure on a missing databank writes exactly two lines, the existence flag and a TDS line whose
// two fields have fixed widths of 8 and 10 characters.
TEST(DbCommands, EnsureAndResolve) {
  EXPECT_EQ(RunZun({"db", "ensure", "Matrix"}).status, 0);
  EXPECT_TRUE(std::regex_match(Read("C:\\Program\\Matrix"),
                               std::regex("INTERNAL FLAG = EXISTS!\r\nTDS = .{8} .{10}\r\n")));
  // Resolve prints the Windows path, then the host path of that same file.
  zuntest::Result result = RunZun({"db", "resolve", "People"});
  EXPECT_EQ(result.out, "C:\\Program\\People\n" + platform::HostPath(kBank) + "\n");
  // Given a host path, resolve prints the Windows name it stands for, then the host path
  // unchanged.
  std::string host = platform::HostPath("C:\\Program\\Matrix");
  EXPECT_EQ(RunZun({"db", "resolve", host}).out, "C:\\Program\\Matrix\n" + host + "\n");
}

// Every case is a misuse that must end with status 2, print nothing on standard output and print
// one "zun: " line on standard error. Among them, 99999999999 does not fit in 32 bits and "1.5"
// leaves text after the digits, so both fail number parsing.
TEST(DbCommands, MisuseIsOneLineOnStandardErrorAndWritesNothing) {
  std::vector<Words> cases = {
      {"frobnicate"},
      {"db"},
      {"db", "nope"},
      {"db", "query", "People"},
      {"db", "set", "People", "k"},
      {"db", "query", "People", "k", "extra"},
      {"db", "line", "People", "x"},
      {"db", "line", "People", "99999999999"},
      {"db", "add-serial", "People", "Object", "v", "1.5"},
      {"db", "remove-serial-number", "People", "Object"},
      {"db", "cache", "maybe"},
      {"db", "decache"},
      {"log"},
      {"log", "start"},
      {"log", "start", "nope"},
      {"log", "start", "data", "--forever"},
  };
  // Each misuse runs in its own process, so one case's output cannot mix with another's.
  for (const Words& args : cases) {
    std::string command;
    for (const std::string& word : args) command += word + " ";
    zuntest::Result result = RunZun(args);
    EXPECT_EQ(result.status, 2) << command;
    EXPECT_EQ(result.out, "") << command;
    EXPECT_TRUE(std::regex_match(result.err, std::regex("zun: [^\n]+\n"))) << command << result.err;
  }
  // Nothing was written: no databank, no master databank, no log.
  EXPECT_EQ(Read(kBank), "");
  // The master databank.
  EXPECT_EQ(Read("C:\\FileLoc"), "");
  // No command here may create the activity log either.
  EXPECT_EQ(Read("C:\\Program\\Database_IO.log"), "");
}

TEST(DbCommands, HelpExplainsEveryCommand) {
  zuntest::Result all = RunZun({"--help"});
  EXPECT_EQ(all.status, 0);
  EXPECT_NE(all.out.find("db "), std::string::npos);
  EXPECT_NE(all.out.find("log "), std::string::npos);
  // The top-level help also mentions reading commands from standard input.
  EXPECT_NE(all.out.find("standard input"), std::string::npos);
  zuntest::Result db = RunZun({"db", "--help"});
  EXPECT_EQ(db.status, 0);
  for (const char* command : {"query",
                              "set",
                              "remove",
                              "find",
                              "ensure",
                              "delete",
                              "count",
                              "line",
                              "next-serial",
                              "append-serial",
                              "add-serial",
                              "find-serial",
                              "serial-number",
                              "remove-serial",
                              "remove-serial-number",
                              "remove-all-serials",
                              "resolve",
                              "dump",
                              "cache",
                              "write-cache",
                              "clear",
                              "decache"}) {
    // The name must follow a line break and two spaces and be followed by a space, so "remove"
    // cannot be matched inside "remove-serial" or "remove-all-serials".
    EXPECT_NE(db.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
    zuntest::Result one = RunZun({"db", command, "--help"});
    EXPECT_EQ(one.status, 0) << command;
    // Every command has its own help with its usage line.
    EXPECT_NE(one.out.find(std::string("Usage: zun db ") + command), std::string::npos) << command;
  }
  EXPECT_NE(RunZun({"log", "--help"}).out.find("Database_IO.log"), std::string::npos);
}

// All the script lines run in one process fed on standard input, so the second query may come from
// the read cache and the log started by the first line records everything after it.
TEST(Script, RunsEveryLineInOneProcessAndGoesOnAfterAMisuse) {
  Write(kBank, "a=1\r\n");
  zuntest::Result result = RunZun({}, R"(log start data
db query People a
zun db query People a   # the same again, from the read cache
db query People
db set People 'full name' "Ann Lee"
db query People $'full\x20name'
db set People k $'a\r\nInjected=1'
db query People Injected
)");
  // The highest status of its lines: the query without a key is a misuse (2); the set of a value
  // with a line break and the query that finds nothing are not done (1).
  EXPECT_EQ(result.status, 2);
  // The query without a key prints nothing because it is a misuse, while the query for Injected
  // prints its empty line.
  EXPECT_EQ(result.out, "1\n1\nAnn Lee\n\n");
  // There are three reasons: the misuse, the refused set of a value with a line break, and the
  // query that finds nothing.
  EXPECT_TRUE(std::regex_match(result.err, std::regex("(zun: [^\n]+\n){3}"))) << result.err;
  // The refused set left no Injected line behind.
  EXPECT_EQ(Read(kBank), "a=1\r\nfull name=Ann Lee\r\n");
  std::vector<std::string> texts = LogTexts();
  // At least the two lines searched for below must be present.
  ASSERT_GE(texts.size(), 2u);
  // The log was started before the first access: the program's set-up is logged too.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Database People serial 1 Query [a] ==>> [1]"),
            texts.end());
  // The repeated query was answered from the read cache without reading the file.
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "Database People Query [a] ==>> DeCached from read cache [1]"),
            texts.end());
}

// The "-" argument also reads the script from standard input.
TEST(Script, CacheSwitchesHoldForTheRestOfTheScript) {
  Write(kBank, "a=1\r\n");
  zuntest::Result result = RunZun({"-"},
                                  "log start data\ndb query People a\ndb cache off\n"
                                  "db query People a\ndb query People a\n");
  EXPECT_EQ(result.status, 0);
  std::vector<std::string> texts = LogTexts();
  ASSERT_GE(texts.size(), 2u);
  // After "cache off" both later queries read the file, so the last two log lines are file reads
  // rather than cache hits.
  EXPECT_EQ(texts[texts.size() - 1], "Database People serial 1 Query [a] ==>> [1]");
  EXPECT_EQ(texts[texts.size() - 2], "Database People serial 1 Query [a] ==>> [1]");
}

TEST(Script, DrivenThroughPipesItSeesChangesOfAnotherProgram) {
  Write(kBank, "a=1\r\nb=2\r\n");
  // A Session keeps one zun process on pipes; ReadLine waits for the single line each query
  // prints.
  zuntest::Session zun;
  zun.Send("log start data");
  zun.Send("db query People a");
  EXPECT_EQ(zun.ReadLine(), "1");
  zun.Send("db query People a");
  EXPECT_EQ(zun.ReadLine(), "1");
  // This test is the other program: it writes the value in place, keeping the file's length.
  Data::Set(kBank, "a", "9");
  zun.Send("db query People a");
  EXPECT_EQ(zun.ReadLine(), "9");
  // The set prints nothing, so no line is read for it.
  zun.Send("db set People b 3");
  zun.Send("db query People b");
  EXPECT_EQ(zun.ReadLine(), "3");
  EXPECT_EQ(zun.Finish(), 0);
  std::vector<std::string> texts = LogTexts();
  std::vector<std::string> queries;
  // Lookups in the master databank are left out, leaving only the queries of People.
  for (const std::string& text : texts)
    if (text.find("Query [") != std::string::npos && text.find("FileLoc") == std::string::npos)
      queries.push_back(text);
  // The order matters: a file read, a read-cache hit, a file read that sees the other program's
  // change, and a write-cache hit.
  EXPECT_EQ(queries, (std::vector<std::string>{
                         "Database People serial 1 Query [a] ==>> [1]",
                         "Database People Query [a] ==>> DeCached from read cache [1]",
                         "Database People serial 1 Query [a] ==>> [9]",
                         "Database People Query [b] ==>> DeCached from write cache [3]"}));
}

TEST(Script, RewritersOfADatabankInADriveRootExcludeEachOther) {
  std::string keep;
  // A hundred lines that neither writer touches; each must survive every rewrite exactly once.
  for (int i = 0; i < 100; ++i)
    keep += "keep" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  Write("D:\\People", keep);
  // Its swap file is named after "Root": a drive's name would put a colon into it.
  EXPECT_EQ(Data::AllocateSwap("D:\\People"), "C:\\Temp\\DSP.Root.People.TMP");
  const int kRewrites = 200;
  zuntest::Session zun;
  for (int i = 1; i <= kRewrites; ++i)
    zun.Send("db set D:\\\\People console " + std::string(static_cast<size_t>(i), 'x'));
  // These rewrites run in the test process while the console works through its queued lines, so
  // the two writers overlap.
  for (int i = 1; i <= kRewrites; ++i)
    Data::Set("D:\\People", "test", std::string(static_cast<size_t>(i), 'y'));
  EXPECT_EQ(zun.Finish(), 0);
  std::string bytes = Read("D:\\People");
  // A lost or interleaved rewrite would drop or duplicate a keep line.
  for (int i = 0; i < 100; ++i) {
    std::string line = "keep" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    size_t first = bytes.find(line);
    EXPECT_NE(first, std::string::npos) << line;
    EXPECT_EQ(bytes.find(line, first + 1), std::string::npos) << line;
  }
  EXPECT_NE(bytes.find("console=" + std::string(kRewrites, 'x') + "\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("test=" + std::string(kRewrites, 'y') + "\r\n"), std::string::npos);
  // The size equals the keep lines plus "console=" (8) + 200 + CRLF (2) and "test=" (5) + 200 +
  // CRLF (2), so no leftover line of either writer remains.
  EXPECT_EQ(bytes.size(), keep.size() + 8 + kRewrites + 2 + 5 + kRewrites + 2);
}

TEST(DbCommand, AFileSizeLimitFailsTheRewriteInsteadOfKillingTheProgram) {
  std::string bytes;
  for (int i = 0; i < 20000; ++i)
    bytes += "key" + std::to_string(i) + "=value " + std::to_string(i) + "\r\n";
  Write(kBank, bytes);
  RunZun({"db", "get", "People", "key1"});  // puts the program in place before the limit
  // The rewrite needs a file as large as the databank; the limit allows half of it.
  struct rlimit old_limit;
  // The soft limit is lowered in this process; RunZun's child inherits it, and it is put back
  // straight after that one run.
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit limit = old_limit;
  limit.rlim_cur = bytes.size() / 2;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  // A value longer than the old one makes the databank grow, so the rewrite needs more than half
  // the file's size.
  zuntest::Result result = RunZun({"db", "set", "People", "key7", "a value longer than before"});
  setrlimit(RLIMIT_FSIZE, &old_limit);
  // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which by default ends a process. A status of 128 or
  // more would mean a signal ended the process.
  EXPECT_LT(result.status, 128) << "ended by a signal";
  EXPECT_EQ(result.status, 1) << "a write that did not happen";
  // The databank must be left byte for byte as it was.
  EXPECT_EQ(Read(kBank), bytes);
  // The partial rewrite file must not be left in the program folder.
  EXPECT_FALSE(std::filesystem::exists(platform::HostPath("C:\\Program\\.People.new")));
}

// With --keep, start moves the previous log to ".x"; without it, start empties the log and leaves
// the ".x" copy untouched.
TEST(LogCommand, StartKeepsThePreviousLogOnRequest) {
  Write("C:\\Program\\Database_IO.log", "old\r\n");
  EXPECT_EQ(RunZun({"log", "start", "data", "--keep"}).status, 0);
  EXPECT_EQ(Read("C:\\Program\\Database_IO.log.x"), "old\r\n");
  Write("C:\\Program\\Database_IO.log", "newer\r\n");
  EXPECT_EQ(RunZun({"log", "start", "data"}).status, 0);
  EXPECT_EQ(Read("C:\\Program\\Database_IO.log"), "");
  EXPECT_EQ(Read("C:\\Program\\Database_IO.log.x"), "old\r\n");
}

}  // namespace
