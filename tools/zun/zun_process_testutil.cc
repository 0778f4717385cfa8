#include "tools/zun/zun_process_testutil.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "framework/platform/paths.h"

namespace zuntest {
namespace {

// The copy of zun in the test's program folder.
std::string Program() {
  std::string copy = platform::HostPath("C:\\Program\\zun");
  if (!std::filesystem::exists(copy)) std::filesystem::copy_file(ZUN_BINARY, copy);
  return copy;
}

// Starts zun with pipes on its standard input, output and error; with a file-size limit in bytes
// when `file_size_limit` is 0 or more.
int Start(const std::vector<std::string>& args, int* in, int* out, int* err,
          long file_size_limit = -1) {
  std::string program = Program();
  int to_child[2], from_child[2], errors[2];
  if (pipe(to_child) != 0 || pipe(from_child) != 0 || pipe(errors) != 0) return -1;
  signal(SIGPIPE, SIG_IGN);
  pid_t pid = fork();
  if (pid == 0) {
    if (file_size_limit >= 0) {
      struct rlimit limit;
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = static_cast<rlim_t>(file_size_limit);
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    dup2(errors[1], 2);
    for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1], errors[0], errors[1]})
      close(fd);
    std::vector<char*> argv;
    argv.push_back(program.data());
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(to_child[0]);
  close(from_child[1]);
  close(errors[1]);
  *in = to_child[1];
  *out = from_child[0];
  if (err != nullptr) {
    *err = errors[0];
  } else {
    close(errors[0]);
  }
  return pid;
}

int Wait(int pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

Result RunZun(const std::vector<std::string>& args, const std::string& input) {
  return RunZunLimited(args, -1, input);
}

Result RunZunLimited(const std::vector<std::string>& args, long file_size_limit,
                     const std::string& input) {
  Result result;
  int in = -1, out = -1, err = -1;
  int pid = Start(args, &in, &out, &err, file_size_limit);
  if (pid < 0) return result;
  if (!input.empty()) (void)!write(in, input.data(), input.size());
  close(in);
  // Both outputs are read together, so that neither pipe fills up.
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  std::string* targets[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0 && poll(fds, 2, 10000) > 0) {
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
  result.status = Wait(pid);
  return result;
}

Session::Session() {
  pid_ = Start({"-"}, &in_, &out_, nullptr);
}

Session::~Session() {
  if (pid_ > 0) Finish();
}

void Session::Send(const std::string& line) {
  std::string text = line + "\n";
  (void)!write(in_, text.data(), text.size());
}

std::string Session::ReadLine() {
  for (;;) {
    size_t newline = buffer_.find('\n');
    if (newline != std::string::npos) {
      std::string line = buffer_.substr(0, newline);
      buffer_.erase(0, newline + 1);
      return line;
    }
    pollfd fd = {out_, POLLIN, 0};
    if (poll(&fd, 1, 10000) <= 0) return "";
    char chunk[4096];
    ssize_t got = read(out_, chunk, sizeof chunk);
    if (got <= 0) return "";
    buffer_.append(chunk, static_cast<size_t>(got));
  }
}

int Session::Finish() {
  if (in_ >= 0) close(in_);
  in_ = -1;
  int status = Wait(pid_);
  pid_ = -1;
  if (out_ >= 0) close(out_);
  out_ = -1;
  return status;
}

}  // namespace zuntest
