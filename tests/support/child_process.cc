#include "tests/support/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace child {
namespace {

// What the started program's standard streams become: a file descriptor to take (-1 leaves the
// stream as the test's), and the test's ends of the pipes, which the child closes.
struct Streams {
  int in = -1;
  int out = -1;
  int err = -1;
  std::vector<int> close_in_child;
};

int StatusOf(int raw) {
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// poll() again when a signal interrupted it (the timeout starts afresh).
int PollRetried(pollfd* fds, nfds_t count, int timeout_ms) {
  int ready;
  while ((ready = poll(fds, count, timeout_ms)) < 0 && errno == EINTR) {
  }
  return ready;
}

void CloseAll(std::initializer_list<int> fds) {
  for (int fd : fds)
    if (fd >= 0) close(fd);
}

// Forks and execs argv. Everything the child needs is made before fork(): after it only
// async-signal-safe calls, since a test may run threads. An exec that fails reports its errno
// through a pipe closed on exec, so that such a start is -1 and not a child that ends at once.
int Exec(const std::vector<std::string>& argv, const std::string& folder, long file_size_limit,
         const Streams& streams) {
  if (argv.empty()) return -1;
  std::vector<char*> words;
  for (const std::string& word : argv) words.push_back(const_cast<char*>(word.c_str()));
  words.push_back(nullptr);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    for (int fd : streams.close_in_child) close(fd);
    const int targets[3] = {streams.in, streams.out, streams.err};
    // dup2 leaves the copy open across exec; a pipe end that is already the stream keeps its
    // close-on-exec flag, which is cleared here.
    for (int target = 0; target < 3; ++target) {
      if (targets[target] < 0) continue;
      if (targets[target] != target) {
        dup2(targets[target], target);
      } else {
        fcntl(target, F_SETFD, 0);
      }
    }
    for (int fd : targets)
      if (fd > 2) close(fd);
    // The test may ignore SIGPIPE for its own writes; the program starts as from a shell.
    signal(SIGPIPE, SIG_DFL);
    int error = 0;
    if (!folder.empty() && chdir(folder.c_str()) != 0) error = errno;
    if (error == 0 && file_size_limit >= 0) {
      struct rlimit limit;
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = static_cast<rlim_t>(file_size_limit);
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) error = errno;
    }
    if (error == 0) {
      execv(words[0], words.data());
      error = errno;
    }
    (void)!write(report[1], &error, sizeof error);
    _exit(127);
  }
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    return -1;
  }
  int error = 0;
  ssize_t got;
  while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (got > 0) {
    Wait(pid);
    return -1;
  }
  return pid;
}

// How long Run reads a program's output without a byte from it before it gives up reading: far
// beyond a quiet machine's pauses, so that a program that a loaded machine holds back is read
// to its end.
constexpr int kSilenceMilliseconds = 120000;
// How long Conversation::ReadLine waits for a line.
constexpr int kLineWaitMilliseconds = 60000;

// Writes `input` to `in` and reads `out` and `err` into the result together, until both end or
// kSilenceMilliseconds pass without a byte; closes all three.
void Exchange(int in, int out, int err, const std::string& input, Result* result) {
  size_t written = 0;
  if (input.empty()) {
    close(in);
    in = -1;
  }
  pollfd fds[3] = {{out, POLLIN, 0}, {err, POLLIN, 0}, {in, POLLOUT, 0}};
  std::string* targets[2] = {&result->out, &result->err};
  while ((fds[0].fd >= 0 || fds[1].fd >= 0) && PollRetried(fds, 3, kSilenceMilliseconds) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char chunk[4096];
      const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
      if (got > 0) {
        targets[i]->append(chunk, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      const ssize_t put = write(fds[2].fd, input.data() + written, input.size() - written);
      if (put > 0) written += static_cast<size_t>(put);
      // A program that ends without reading all its input is its own affair.
      if (written == input.size() || (put < 0 && errno != EINTR && errno != EAGAIN)) {
        close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
  }
  for (const pollfd& fd : fds)
    if (fd.fd >= 0) close(fd.fd);
}

}  // namespace

std::string Install(const std::string& source, const std::string& folder) {
  std::filesystem::create_directories(folder);
  const std::string target = folder + "/" + std::filesystem::path(source).filename().string();
  std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
  return target;
}

Result Run(const std::vector<std::string>& argv, const RunOptions& options) {
  Result result;
  // Closed on exec: a program that another thread of the test starts meanwhile must not hold
  // these pipes open, or this program would wait for the end of its input for ever.
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0) return result;
  if (pipe2(out, O_CLOEXEC) != 0) {
    CloseAll({in[0], in[1]});
    return result;
  }
  if (pipe2(err, O_CLOEXEC) != 0) {
    CloseAll({in[0], in[1], out[0], out[1]});
    return result;
  }
  // A program that ends before it has read its input must not end the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  const int pid = Exec(argv, options.folder, options.file_size_limit,
                       Streams{in[0], out[1], err[1], {in[1], out[0], err[0]}});
  CloseAll({in[0], out[1], err[1]});
  if (pid < 0) {
    CloseAll({in[1], out[0], err[0]});
    return result;
  }
  Exchange(in[1], out[0], err[0], options.input, &result);
  result.status = Wait(pid);
  return result;
}

int Start(const std::vector<std::string>& argv, const std::string& folder,
          const std::string& stdout_path, const std::string& stderr_path, long file_size_limit) {
  const std::string* paths[2] = {&stdout_path, &stderr_path};
  int files[2] = {-1, -1};
  for (int i = 0; i < 2; ++i) {
    if (paths[i]->empty()) continue;
    files[i] = open(paths[i]->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (files[i] < 0) {
      CloseAll({files[0]});
      return -1;
    }
  }
  const int pid = Exec(argv, folder, file_size_limit, Streams{-1, files[0], files[1], {}});
  CloseAll({files[0], files[1]});
  return pid;
}

int Fork(const std::function<void()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    body();
    _exit(0);
  }
  return pid < 0 ? -1 : pid;
}

int Wait(int pid) {
  if (pid <= 0) return -1;  // waitpid would take any child
  int raw = 0;
  pid_t result;
  while ((result = waitpid(pid, &raw, 0)) < 0 && errno == EINTR) {
  }
  return result == pid ? StatusOf(raw) : -1;
}

bool HasEnded(int pid, int* status) {
  if (pid <= 0) return true;  // no child; waitpid would take any
  int raw = 0;
  const pid_t result = waitpid(pid, &raw, WNOHANG);
  if (result < 0) return true;  // not (or no longer) a child: reaped before
  if (result != pid) return false;
  if (status != nullptr) *status = StatusOf(raw);
  return true;
}

int Stop(int pid, int grace_ms) {
  if (pid <= 0) return -1;
  int status = -1;
  kill(pid, SIGTERM);
  // Real time, however long each look takes on a loaded machine.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(grace_ms);
  do {
    if (HasEnded(pid, &status)) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < end);
  if (HasEnded(pid, &status)) return status;
  kill(pid, SIGKILL);
  return Wait(pid);
}

void Kill(int pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  Wait(pid);
}

void Signal(int pid, int signal_number) {
  if (pid > 0) kill(pid, signal_number);
}

Conversation::Conversation(const std::vector<std::string>& argv) {
  int in[2], out[2];  // closed on exec, as Run's
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(out, O_CLOEXEC) != 0) {
    CloseAll({in[0], in[1]});
    return;
  }
  // Lines sent after the program has ended must not end the test.
  signal(SIGPIPE, SIG_IGN);
  pid_ = Exec(argv, "", -1, Streams{in[0], out[1], -1, {in[1], out[0]}});
  CloseAll({in[0], out[1]});
  if (pid_ < 0) {
    CloseAll({in[1], out[0]});
    return;
  }
  in_ = in[1];
  out_ = out[0];
}

Conversation::~Conversation() {
  if (pid_ > 0) Finish();
}

void Conversation::Send(const std::string& line) {
  const std::string text = line + "\n";
  (void)!write(in_, text.data(), text.size());  // Ignore error: a program that ended reads none
}

std::string Conversation::ReadLine() {
  for (;;) {
    const size_t newline = buffer_.find('\n');
    if (newline != std::string::npos) {
      std::string line = buffer_.substr(0, newline);
      buffer_.erase(0, newline + 1);
      return line;
    }
    pollfd fd = {out_, POLLIN, 0};
    if (PollRetried(&fd, 1, kLineWaitMilliseconds) <= 0) return "";
    char chunk[4096];
    const ssize_t got = read(out_, chunk, sizeof chunk);
    if (got <= 0) return "";
    buffer_.append(chunk, static_cast<size_t>(got));
  }
}

int Conversation::Finish() {
  CloseAll({in_});
  in_ = -1;
  const int status = Wait(pid_);
  pid_ = -1;
  CloseAll({out_});
  out_ = -1;
  return status;
}

Holder::Holder(const std::function<char()>& body) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return;
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    const char answer = body();
    if (write(report[1], &answer, 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    return;
  }
  pid_ = pid;
  unsigned char answer = 0;
  ssize_t got;
  while ((got = read(report[0], &answer, 1)) < 0 && errno == EINTR) {
  }
  if (got == 1) answer_ = answer;
  close(report[0]);
}

Holder::~Holder() {
  Kill();
}

void Holder::Kill() {
  child::Kill(pid_);
  pid_ = -1;
}

bool Holder::HasEnded(int* status) {
  if (pid_ <= 0) return true;
  if (!child::HasEnded(pid_, status)) return false;
  pid_ = -1;
  return true;
}

}  // namespace child
