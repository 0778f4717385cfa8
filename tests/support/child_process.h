// Child processes for tests and benchmarks: real programs run to their end or started to run
// beside the test, and forked copies of the test process. Statuses follow the shell: the exit
// status, or 128 + the signal that ended the child; -1 when there was no child to wait for.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace child {

// What a program run to its end wrote and how it ended.
struct Result {
  std::string out;
  std::string err;
  int status = -1;  // -1 when it could not be started
};

// How a program is run besides its arguments.
struct RunOptions {
  std::string input;   // bytes on its standard input, followed by its end
  std::string folder;  // host working folder; "" keeps the test's
  // The largest file it may write (RLIMIT_FSIZE), so that its writes fail as on a full disk;
  // -1: no limit.
  long file_size_limit = -1;
};

// Copies the executable at host path `source` into the host folder `folder` (created when
// missing), replacing an earlier copy, and returns the copy's host path: a program run from the
// test's own ZUN_ROOT keeps its logs and queues there.
std::string Install(const std::string& source, const std::string& folder);
// Runs argv[0] (a host path) with the other words as arguments to its end, reading its standard
// output and error together so that neither pipe fills up. Gives up reading after two minutes
// without a byte from it, and then still waits for it. Leaves SIGPIPE ignored in the test, so
// that a program that ends before it has read its input does not end the test.
Result Run(const std::vector<std::string>& argv, const RunOptions& options = {});
// Starts argv[0] beside the test in the host folder `folder` ("" keeps the test's), standard
// output and error written to the given host files ("" leaves them as the test's), its largest
// file `file_size_limit` bytes (-1: no limit, see RunOptions). Returns its process id; -1 when
// it could not be started (the program could not be executed either).
int Start(const std::vector<std::string>& argv, const std::string& folder = "",
          const std::string& stdout_path = "", const std::string& stderr_path = "",
          long file_size_limit = -1);
// Runs `body` in a forked copy of this process, which ends with status 0 once body returns (body
// may end it sooner with _exit). Returns the copy's process id, or -1.
int Fork(const std::function<void()>& body);
// Waits for a child to end and reaps it; returns its status (-1 for a pid not above 0).
int Wait(int pid);
// True when the child has ended (then reaped, its status in `status` when given) or is no child
// of this process (nothing is stored then).
bool HasEnded(int pid, int* status = nullptr);
// Ends a child: SIGTERM, then SIGKILL after `grace_ms` of real time (a minute by default, so that
// a clean end is not cut short on a loaded machine); reaps it and returns its status.
int Stop(int pid, int grace_ms = 60000);
// Ends a child at once with SIGKILL and reaps it; nothing when pid is not above 0.
void Kill(int pid);
// Sends a signal to a child without waiting for it; nothing when pid is not above 0.
void Signal(int pid, int signal_number);

// A program with pipes on its standard input and output, for a conversation line by line; its
// standard error is the test's. Ended (input closed, then waited for) when destroyed. Leaves
// SIGPIPE ignored in the test, as Run does.
class Conversation {
 public:
  explicit Conversation(const std::vector<std::string>& argv);
  ~Conversation();
  Conversation(const Conversation&) = delete;
  Conversation& operator=(const Conversation&) = delete;
  // Writes one line, "\n" added.
  void Send(const std::string& line);
  // The next line of its output without "\n"; "" at its end, or after a minute without one.
  std::string ReadLine();
  // Closes its input, waits for it to end and returns its status.
  int Finish();

 private:
  int pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffer_;
};

// A forked copy of this process that runs `body`, reports body's one-byte answer and then stays
// until it is killed: another program holding something (a lock, a name) for its life.
class Holder {
 public:
  // Returns once the answer has come (or the copy ended without one).
  explicit Holder(const std::function<char()>& body);
  // Kills the copy if it still runs.
  ~Holder();
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  int pid() const { return pid_; }
  // body's answer; -1 when none came.
  int answer() const { return answer_; }
  // SIGKILL: the copy ends without a chance to let go; it is reaped.
  void Kill();
  // True once the copy has ended (then reaped, its status in `status` when given).
  bool HasEnded(int* status = nullptr);

 private:
  int pid_ = -1;
  int answer_ = -1;
};

}  // namespace child
