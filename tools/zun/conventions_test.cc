// The console as a Linux user meets it, through the real zun program: help and version without
// side effects, exit statuses, `--`, the user's encoding at both edges, and the interactive shell
// on a pseudo-terminal.
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "framework/file/file.h"
#include "framework/platform/files.h"
#include "framework/platform/paths.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"
#include "tools/zun/zun_process_testutil.h"

namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;
using zuntest::RunZun;

std::string Command(const Words& args) {
  std::string text = "zun";
  for (const std::string& word : args) text += " " + word;
  return text;
}

// The commands that a help text lists under "Subcommands:".
Words Subcommands(const std::string& help) {
  Words names;
  size_t at = help.find("Subcommands:\n");
  if (at == std::string::npos) return names;
  std::regex line("^  (\\S+) ");
  for (size_t start = at + 13; start < help.size();) {
    size_t end = help.find('\n', start);
    std::string text = help.substr(start, end - start);
    std::smatch match;
    if (!std::regex_search(text, match, line)) break;
    names.push_back(match[1]);
    start = end + 1;
  }
  return names;
}

TEST(Conventions, HelpOfEveryCommandPrintsUsageAndDoesNothingElse) {
  RunZun({"--version"});  // puts the program in place
  const std::map<std::string, std::string> before = testenv::RootFiles();
  std::vector<Words> pending = {{}};
  int commands = 0;
  while (!pending.empty()) {
    Words path = pending.back();
    pending.pop_back();
    for (const char* flag : {"--help", "-h"}) {
      Words args = path;
      args.push_back(flag);
      zuntest::Result result = RunZun(args);
      EXPECT_EQ(result.status, 0) << Command(args);
      EXPECT_EQ(result.err, "") << Command(args);
      EXPECT_NE(result.out.find("Usage: " + Command(path)), std::string::npos) << Command(args);
      if (std::string(flag) == "-h") continue;
      for (const std::string& name : Subcommands(result.out)) {
        Words next = path;
        next.push_back(name);
        pending.push_back(next);
      }
    }
    ++commands;
  }
  // The groups and their commands: db alone has 22.
  EXPECT_GT(commands, 40);
  EXPECT_EQ(testenv::RootFiles(), before);
}

TEST(Conventions, HelpComesFirstWhateverFollows) {
  RunZun({"--version"});
  const std::map<std::string, std::string> before = testenv::RootFiles();
  for (const Words& args : std::vector<Words>{{"send", "--help"},
                                              {"send", "hello", "--help"},
                                              {"receive", "--help"},
                                              {"queue", "read", "--help"},
                                              {"inbox", "--help"},
                                              {"db", "set", "B", "k", "v", "--help"},
                                              {"status", "run", "Vorrik", "1", "-h"}}) {
    zuntest::Result result = RunZun(args);
    EXPECT_EQ(result.status, 0) << Command(args);
    EXPECT_NE(result.out.find("Usage: zun"), std::string::npos) << Command(args);
  }
  EXPECT_EQ(testenv::RootFiles(), before);
}

TEST(Conventions, VersionNamesTheProgramAndTheGame) {
  zuntest::Result result = RunZun({"--version"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, std::string("zun (Vorrik) ") + VORRIK_VERSION + "\n");
  EXPECT_EQ(result.err, "");
}

TEST(Conventions, DoubleDashEndsTheOptions) {
  Data::Set("C:\\FileLoc", "ZUNC PO Input", "C:\\Temp\\router.POF");
  EXPECT_EQ(RunZun({"queue", "write", "--", "q.POF", "--help"}).status, 0);
  EXPECT_EQ(File::ReadTopEntry("q.POF"), "--help\r\n");
  EXPECT_EQ(RunZun({"db", "set", "--", "People", "-k", "--raw"}).status, 0);
  Data::ClearCaches();
  EXPECT_EQ(Data::Query("People", "-k"), "--raw");
  EXPECT_EQ(RunZun({"send", "--", "--version"}).status, 0);
  EXPECT_NE(File::ReadTopEntry("C:\\Temp\\router.POF").find("DO --version"), std::string::npos);
}

TEST(Conventions, ExitStatusSaysWhetherTheCommandDidItsWork) {
  testenv::WriteHostFile(testenv::Host("C:\\Program\\People"), "a=1\r\n");
  testenv::WriteHostFile(testenv::Host("C:\\Temp\\Locked"), "a=1\r\n");
  chmod(testenv::Host("C:\\Temp\\Locked").c_str(), 0444);
  // An installed program whose file may not be executed.
  testenv::WriteHostFile(testenv::Host("C:\\Temp\\STATUS"), "Sealed path=C:\\Temp\\Sealed\r\n");
  testenv::WriteHostFile(testenv::Host("C:\\Temp\\Sealed"), "#!/bin/sh\n");
  struct Case {
    Words args;
    int status;
    std::string error = "";  // the whole standard error, where it is pinned
  };
  const Case cases[] = {
      {{"db", "query", "People", "a"}, 0},
      {{"db", "set", "People", "b", "2"}, 0},
      {{"db", "query", "People", "missing"}, 1},
      {{"db", "set", "/proc/nope", "k", "v"}, 1},
      {{"db", "set", "C:\\Temp\\Locked", "k", "v"}, 1},  // read-only: the write cannot happen
      {{"db", "set", "People", "a=b", "v"}, 1},          // the store refuses the key
      {{"db", "dump", "Nowhere"}, 1},
      {{"status", "run", "Nope", "1"}, 1},
      {{"status", "ensure", "Nope", "1"}, 1},
      {{"status", "run", "Sealed", "1"},
       1,
       "zun: cannot start C:\\Temp\\Sealed: Permission denied\n"},
      {{"status", "ensure", "Sealed", "4"},
       1,
       "zun: cannot start C:\\Temp\\Sealed: Permission denied\n"},
      {{"status", "info", "Nope", "Author"}, 1},
      {{"send", "hello"}, 1},  // no router
      {{"receive", "Nobody"}, 1},
      {{"queue", "read", "empty.POF"}, 1},
      {{"queue", "delete-top", "empty.POF"},
       1,
       "zun: cannot read C:\\Program\\empty.POF: No such file or directory\n"},
      {{"queue", "write", "C:\\Temp\\Locked", "x"}, 1},
      {{"nope"}, 2},
      {{"db", "line", "People", "one"}, 2},
      {{"db", "set", "People", "k"}, 2},
      {{"status", "run", "Nope", "fast"}, 2},
      {{"--bogus"}, 2},
  };
  for (const Case& c : cases) {
    zuntest::Result result = RunZun(c.args);
    EXPECT_EQ(result.status, c.status) << Command(c.args) << "\n" << result.err;
    // A failure says why, on standard error, in one line.
    if (c.status != 0) {
      EXPECT_TRUE(std::regex_match(result.err, std::regex("zun: [^\n]+\n")))
          << Command(c.args) << "\n"
          << result.err;
    }
    if (!c.error.empty()) {
      EXPECT_EQ(result.err, c.error) << Command(c.args);
    }
  }
  EXPECT_EQ(testenv::ReadHostFile(testenv::Host("C:\\Temp\\Locked")), "a=1\r\n");
}

TEST(Conventions, ASendThatCannotBeWrittenIsNotDone) {
  Data::Set("C:\\FileLoc", "ZUNC PO Input", "C:\\Temp\\router.POF");
  testenv::WriteHostFile(testenv::Host("C:\\Temp\\router.POF"), "");
  chmod(testenv::Host("C:\\Temp\\router.POF").c_str(), 0444);
  zuntest::Result result = RunZun({"send", "hello"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "zun: cannot write C:\\Temp\\router.POF: Permission denied\n");
}

// Every write command against a write that fails for real: a read-only file (its owner's write
// bit clear, which the framework honours even for root), a file another program holds open, a
// path below a file instead of a folder, a folder where the databank should be, and a file-size
// limit on zun as on a full disk. Each says why and where on standard error, in the one wording.
TEST(Conventions, AWriteThatFailsIsNotDoneAndChangesNothing) {
  enum class Fault { kReadOnly, kHeldOpen, kBelowAFile, kSizeLimit, kFolder };
  const std::string denied = "zun: cannot write C:\\Temp\\Bank: Permission denied\n";
  const std::string too_large = "zun: cannot write C:\\Temp\\Bank: File too large\n";
  const std::string list = "Object1=a\r\nObject2=b\r\nObject3=c\r\n";
  const std::string queue =
      "--- Entry by CFP Default on 01-02-2026 10:00:00.5\r\nfirst\r\n"
      "--- Entry by CFP Default on 01-02-2026 10:00:01.5\r\n" +
      std::string(200, 'x') + "\r\n";
  struct Case {
    Fault fault;
    const char* file;  // prepared with `before`, and unchanged afterwards
    std::string before;
    Words args;
    std::string error;  // zun's standard error
    long limit = 0;     // with kSizeLimit: the largest file zun may write, in bytes
  };
  const Case cases[] = {
      {Fault::kBelowAFile,
       "C:\\Temp\\Bank",
       "a=1\r\n",
       {"db", "ensure", "C:\\Temp\\Bank\\Sub"},
       "zun: cannot write C:\\Temp\\Bank\\Sub: Not a directory\n"},
      {Fault::kFolder,
       "C:\\Temp\\Folder",
       "",
       {"db", "set", "C:\\Temp\\Folder", "k", "v"},
       "zun: cannot write C:\\Temp\\Folder: Is a directory\n"},
      {Fault::kFolder,
       "C:\\Temp\\Folder",
       "",
       {"db", "ensure", "C:\\Temp\\Folder"},
       "zun: cannot write C:\\Temp\\Folder: Is a directory\n"},
      {Fault::kReadOnly, "C:\\Temp\\Bank", "a=1\r\n", {"db", "ensure", "C:\\Temp\\Bank"}, denied},
      // An append, a write in place, a rewrite and a removal.
      {Fault::kReadOnly,
       "C:\\Temp\\Bank",
       "a=1\r\n",
       {"db", "set", "C:\\Temp\\Bank", "b", "2"},
       denied},
      {Fault::kReadOnly,
       "C:\\Temp\\Bank",
       "a=1\r\n",
       {"db", "set", "C:\\Temp\\Bank", "a", "3"},
       denied},
      {Fault::kReadOnly,
       "C:\\Temp\\Bank",
       "a=1\r\n",
       {"db", "set", "C:\\Temp\\Bank", "a", "a longer value"},
       denied},
      {Fault::kReadOnly,
       "C:\\Temp\\Bank",
       "a=1\r\n",
       {"db", "remove", "C:\\Temp\\Bank", "a"},
       denied},
      {Fault::kSizeLimit,
       "C:\\Temp\\Bank",
       "a=1\r\n",
       {"db", "set", "C:\\Temp\\Bank", "b", "2"},
       too_large,
       5},
      {Fault::kSizeLimit,
       "C:\\Temp\\Bank",
       "a=1\r\n",
       {"db", "set", "C:\\Temp\\Bank", "a", "a longer value"},
       too_large,
       5},
      {Fault::kHeldOpen,
       "C:\\Temp\\Bank",
       "a=1\r\n",
       {"db", "delete", "C:\\Temp\\Bank"},
       "zun: cannot delete C:\\Temp\\Bank: Device or resource busy\n"},
      {Fault::kReadOnly,
       "C:\\Temp\\Bank",
       "Unreal delete=Yes\r\n",
       {"db", "delete", "C:\\Temp\\Bank"},
       denied},
      {Fault::kReadOnly,
       "C:\\Temp\\Bank",
       list,
       {"db", "append-serial", "C:\\Temp\\Bank", "Object", "d"},
       denied},
      // A limit at the file's size: the append cannot grow it.
      {Fault::kSizeLimit,
       "C:\\Temp\\Bank",
       list,
       {"db", "append-serial", "C:\\Temp\\Bank", "Object", "d"},
       too_large,
       static_cast<long>(list.size())},
      {Fault::kReadOnly,
       "C:\\Temp\\Bank",
       list,
       {"db", "add-serial", "C:\\Temp\\Bank", "Object", "d", "2"},
       denied},
      {Fault::kReadOnly,
       "C:\\Temp\\Bank",
       list,
       {"db", "remove-serial", "C:\\Temp\\Bank", "Object", "b"},
       denied},
      // The removal of member 2 succeeds, the longer value's append does not: the removal is
      // undone.
      {Fault::kSizeLimit,
       "C:\\Temp\\Bank",
       list,
       {"db", "add-serial", "C:\\Temp\\Bank", "Object", "dd", "2"},
       too_large,
       static_cast<long>(list.size())},
      {Fault::kReadOnly,
       "C:\\Temp\\Bank",
       list,
       {"db", "remove-serial-number", "C:\\Temp\\Bank", "Object", "1"},
       denied},
      {Fault::kReadOnly,
       "C:\\Temp\\Bank",
       list,
       {"db", "remove-all-serials", "C:\\Temp\\Bank", "Object"},
       denied},
      {Fault::kReadOnly,
       "C:\\Temp\\q.POF",
       queue,
       {"queue", "write", "C:\\Temp\\q.POF", "hello"},
       "zun: cannot write C:\\Temp\\q.POF: Permission denied\n"},
      {Fault::kSizeLimit,
       "C:\\Temp\\q.POF",
       queue,
       {"queue", "write", "C:\\Temp\\q.POF", "hello"},
       "zun: cannot write C:\\Temp\\q.POF: File too large\n",
       static_cast<long>(queue.size())},
      // The rest of the queue does not fit in its staging file.
      {Fault::kSizeLimit,
       "C:\\Temp\\q.POF",
       queue,
       {"queue", "delete-top", "C:\\Temp\\q.POF"},
       "zun: cannot write C:\\Temp\\q.POF: File too large\n",
       100},
      // A read-only queue file is not replaced by its rest; one that another program holds open
      // is given up after the wait for a momentary holder.
      {Fault::kReadOnly,
       "C:\\Temp\\q.POF",
       queue,
       {"queue", "delete-top", "C:\\Temp\\q.POF"},
       "zun: cannot write C:\\Temp\\q.POF: Permission denied\n"},
      {Fault::kHeldOpen,
       "C:\\Temp\\q.POF",
       queue,
       {"queue", "delete-top", "C:\\Temp\\q.POF"},
       "zun: cannot write C:\\Temp\\q.POF: Device or resource busy\n"},
      {Fault::kReadOnly,
       "C:\\Temp\\STATUS",
       "Pulse=250\r\n",
       {"status", "info", "Vorrik City", "Author", "Tavo"},
       "zun: cannot write C:\\Temp\\STATUS: Permission denied\n"},
      {Fault::kSizeLimit,
       "C:\\Temp\\STATUS",
       "Pulse=250\r\n",
       {"status", "info", "Vorrik City", "Author", "Tavo"},
       "zun: cannot write C:\\Temp\\STATUS: File too large\n",
       11},
  };
  for (const Case& c : cases) {
    const std::string host = testenv::Host(c.file);
    fs::remove(host);
    if (c.fault == Fault::kFolder) {
      fs::create_directory(host);
    } else {
      testenv::WriteHostFile(host, c.before);
    }
    if (c.fault == Fault::kReadOnly) chmod(host.c_str(), 0444);
    const int held =
        c.fault == Fault::kHeldOpen ? platform::OpenFile(c.file, platform::OpenMode::kInput) : 0;
    zuntest::Result result =
        c.fault == Fault::kSizeLimit ? zuntest::RunZunLimited(c.args, c.limit) : RunZun(c.args);
    if (held != 0) platform::CloseFile(held);
    EXPECT_EQ(result.status, 1) << Command(c.args) << "\n" << result.err;
    EXPECT_EQ(result.err, c.error) << Command(c.args);
    if (c.fault == Fault::kFolder) {
      EXPECT_TRUE(fs::is_empty(host)) << Command(c.args);
      fs::remove(host);
      continue;
    }
    EXPECT_EQ(testenv::ReadHostFile(host), c.before) << Command(c.args);
    chmod(host.c_str(), 0644);
  }
  EXPECT_FALSE(fs::exists(testenv::Host("C:\\Temp\\Bank\\Sub")));
}

// The user's encoding at the console's edges, under a UTF-8 locale.
class Encoding : public testing::Test {
 protected:
  void SetUp() override { setenv("LC_ALL", "C.UTF-8", 1); }
  void TearDown() override { unsetenv("LC_ALL"); }
};

TEST_F(Encoding, ArgumentsAreConvertedToWindows1252AndTextsBack) {
  EXPECT_EQ(
      RunZun({"db", "set", "People", "Caf\xc3\xa9", "\xe2\x82\xac 5 \xe2\x80\x9cnew\xe2\x80\x9d"})
          .status,
      0);
  EXPECT_EQ(testenv::ReadHostFile(testenv::Host("C:\\Program\\People")),
            "Caf\xe9=\x80 5 \x93new\x94\r\n");
  EXPECT_EQ(RunZun({"db", "query", "People", "CAF\xc3\x89"}).out,
            "\xe2\x82\xac 5 \xe2\x80\x9cnew\xe2\x80\x9d\n");
  // --raw passes the bytes as they are, both ways.
  EXPECT_EQ(RunZun({"--raw", "db", "query", "People", "Caf\xe9"}).out, "\x80 5 \x93new\x94\n");
  EXPECT_EQ(RunZun({"db", "set", "People", "raw", "\xe9", "--raw"}).status, 0);
  EXPECT_EQ(RunZun({"db", "query", "People", "raw"}).out, "\xc3\xa9\n");
  // A script is converted line by line, in the same way.
  EXPECT_EQ(RunZun({}, "db query People Caf\xc3\xa9\n").out,
            "\xe2\x82\xac 5 \xe2\x80\x9cnew\xe2\x80\x9d\n");
}

TEST_F(Encoding, ACharacterWindows1252CannotHoldIsRefusedAndNothingIsWritten) {
  RunZun({"--version"});
  const std::map<std::string, std::string> before = testenv::RootFiles();
  for (const Words& args : std::vector<Words>{
           {"db", "set", "People", "k", "\xe4\xb8\xad"},      // a CJK character
           {"db", "set", "People", "\xf0\x9f\x98\x80", "v"},  // an emoji
           {"db", "set", "People", "k", "Caf\xe9"},           // not UTF-8
           {"queue", "write", "q.POF", "\xe4\xb8\xad"},
       }) {
    zuntest::Result result = RunZun(args);
    EXPECT_EQ(result.status, 2) << Command(args);
    EXPECT_NE(result.err.find("Windows-1252 cannot hold"), std::string::npos) << result.err;
  }
  EXPECT_EQ(testenv::RootFiles(), before);
}

TEST_F(Encoding, ANonAsciiDatabankNameIsAUtf8FileOnTheHost) {
  EXPECT_EQ(RunZun({"db", "set", "C:\\N\xc3\xb6rthreach", "k", "v"}).status, 0);
  EXPECT_EQ(testenv::ReadHostFile(testenv::Root() + "/c/N\xc3\xb6rthreach"), "k=v\r\n");
  // Found without regard to case, the accented letter too.
  EXPECT_EQ(RunZun({"db", "query", "C:\\N\xc3\x96RTHREACH", "k"}).out, "v\n");
  EXPECT_EQ(Data::Query("C:\\N\xf6rthreach", "k"), "v");
  // A host path with such a name becomes its Windows name.
  EXPECT_EQ(RunZun({"db", "query", testenv::Root() + "/c/N\xc3\xb6rthreach", "k"}).out, "v\n");
}

TEST(EncodingOff, WithoutAUtf8LocaleBytesPassAsTheyAre) {
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(RunZun({"db", "set", "People", "k", "\xc3\xa9"}).status, 0);
  EXPECT_EQ(testenv::ReadHostFile(testenv::Host("C:\\Program\\People")), "k=\xc3\xa9\r\n");
  EXPECT_EQ(RunZun({"db", "query", "People", "k"}).out, "\xc3\xa9\n");
}

// zun with no arguments on a pseudo-terminal.
class InteractiveShell : public testing::Test {
 protected:
  void SetUp() override {
    RunZun({"--version"});  // puts the program in place
    const std::string program = platform::HostPath("C:\\Program\\zun");
    winsize size = {};
    size.ws_row = 24;
    size.ws_col = 80;
    pid_ = forkpty(&terminal_, nullptr, nullptr, &size);
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      setenv("TERM", "xterm", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  void TearDown() override {
    child::Kill(pid_);
    if (terminal_ >= 0) close(terminal_);
  }

  // Types the keys once the line editor has switched the terminal to its own mode. The prompt is
  // written before that switch; a key typed in the terminal's line mode is cooked by it (Ctrl-D
  // becomes an end-of-file mark that reaches the editor as a NUL byte).
  void Type(const std::string& keys) {
    ASSERT_TRUE(testenv::WaitFor([&] {
      termios mode = {};
      return tcgetattr(terminal_, &mode) == 0 && (mode.c_lflag & ICANON) == 0;
    }));
    ASSERT_EQ(write(terminal_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Reads the terminal until `text` appears; what came before it and the text are consumed.
  bool WaitForOutput(const std::string& text) {
    for (;;) {
      size_t at = screen_.find(text);
      if (at != std::string::npos) {
        screen_.erase(0, at + text.size());
        return true;
      }
      if (!ReadTerminal()) return false;
    }
  }

  // Waits for the shell to end, reading what it still writes: a shell that restores its terminal
  // waits until its output has been read. -1 when it does not end within the timeout.
  int Finish(int timeout_ms = 10000) {
    int status = -1;
    const bool ended = testenv::WaitFor(
        [&] {
          if (child::HasEnded(pid_, &status)) return true;
          // A terminal whose other end is closed answers at once: the wait between looks is
          // WaitFor's own.
          ReadTerminal(0);
          return false;
        },
        timeout_ms);
    if (!ended) return -1;
    pid_ = -1;
    return status;
  }

  // Appends what the terminal holds within the timeout; false when nothing came.
  bool ReadTerminal(int timeout_ms = 10000) {
    pollfd fd = {terminal_, POLLIN, 0};
    if (poll(&fd, 1, timeout_ms) <= 0) return false;
    char chunk[4096];
    ssize_t got = read(terminal_, chunk, sizeof chunk);
    if (got <= 0) return false;
    screen_.append(chunk, static_cast<size_t>(got));
    return true;
  }

  int terminal_ = -1;
  pid_t pid_ = -1;
  std::string screen_;
};

TEST_F(InteractiveShell, PromptsEditsAndRemembersLines) {
  ASSERT_TRUE(WaitForOutput("zun> ")) << screen_;
  Type("db set People k 'Caf\xc3\xa9'\r");
  ASSERT_TRUE(WaitForOutput("zun> ")) << screen_;
  EXPECT_EQ(testenv::ReadHostFile(testenv::Host("C:\\Program\\People")), "k=Caf\xe9\r\n");
  // Line editing: a wrong word is rubbed out before the line is entered.
  Type("db query People x\x7fk\r");
  ASSERT_TRUE(WaitForOutput("Caf\xc3\xa9")) << screen_;
  ASSERT_TRUE(WaitForOutput("zun> ")) << screen_;
  // History: the arrow up brings the query back.
  Type("\x1b[A\r");
  ASSERT_TRUE(WaitForOutput("Caf\xc3\xa9")) << screen_;
  ASSERT_TRUE(WaitForOutput("zun> ")) << screen_;
  Type("nope\r");
  ASSERT_TRUE(WaitForOutput("unknown command 'nope'")) << screen_;
  ASSERT_TRUE(WaitForOutput("zun> ")) << screen_;
  // Ctrl-D ends the shell; its status is the last command's.
  Type("\x04");
  EXPECT_EQ(Finish(), 2) << testing::PrintToString(screen_);
}

}  // namespace
