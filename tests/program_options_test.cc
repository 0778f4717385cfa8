// Every program of the game answers its command line as Linux programs do: --version and
// -h/--help print to standard output, end with status 0 and do nothing else; an option it does
// not know is a misuse (status 2) that starts nothing.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  std::string out;
  std::string err;
  int status = -1;
};

// Runs a program to its end with both outputs read together.
Result RunProgram(const std::string& program, const std::vector<std::string>& args) {
  Result result;
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return result;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* targets[2] = {&result.out, &result.err};
  for (int open = 2; open > 0 && poll(fds, 2, 30000) > 0;) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char chunk[4096];
      ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
      if (got <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      } else {
        targets[i]->append(chunk, static_cast<size_t>(got));
      }
    }
  }
  for (const pollfd& fd : fds)
    if (fd.fd >= 0) close(fd.fd);
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

std::map<std::string, std::string> Snapshot() {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(testenv::Root()))
    if (entry.is_regular_file())
      files[entry.path().string()] = testenv::ReadHostFile(entry.path().string());
  return files;
}

struct Program {
  const char* name;
  const char* path;
};

void PrintTo(const Program& program, std::ostream* out) {
  *out << program.name;
}

class ProgramOptions : public testing::TestWithParam<Program> {};

TEST_P(ProgramOptions, VersionAndHelpPrintAndDoNothingElse) {
  const Program program = GetParam();
  const std::map<std::string, std::string> before = Snapshot();
  Result version = RunProgram(program.path, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string(program.name) + " (Vorrik) " + VORRIK_VERSION + "\n");
  EXPECT_EQ(version.err, "");
  for (const char* flag : {"--help", "-h"}) {
    Result help = RunProgram(program.path, {flag});
    EXPECT_EQ(help.status, 0) << flag;
    EXPECT_NE(help.out.find(std::string("Usage: ") + program.name), std::string::npos)
        << flag << "\n"
        << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos) << flag;
    EXPECT_EQ(help.err, "") << flag;
  }
  Result misuse = RunProgram(program.path, {"--no-such-option"});
  EXPECT_EQ(misuse.status, 2);
  EXPECT_EQ(misuse.out, "");
  EXPECT_NE(misuse.err.find("--help"), std::string::npos) << misuse.err;
  // Nothing was registered, logged or made.
  EXPECT_EQ(Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramOptions,
    testing::Values(Program{"VorrikMain", VORRIK_MAIN}, Program{"VorrikCombat", VORRIK_COMBAT},
                    Program{"VorrikCity", VORRIK_CITY}, Program{"ZunRouter", VORRIK_ROUTER},
                    Program{"Upkeep", VORRIK_UPKEEP}),
    [](const testing::TestParamInfo<Program>& info) { return std::string(info.param.name); });

}  // namespace
