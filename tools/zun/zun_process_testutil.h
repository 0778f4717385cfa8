// Runs the real zun program from a test: once with arguments, or as a session driven through
// pipes. The program is copied into the test's "C:\Program" first, so that it shares the test's
// program folder (its logs and relative databank names).
#pragma once
#include <string>
#include <vector>

namespace zuntest {

struct Result {
  std::string out;
  std::string err;
  int status = -1;
};

// Runs zun with the arguments and the standard input given, and waits for it to end.
Result RunZun(const std::vector<std::string>& args, const std::string& input = "");
// RunZun with no file of zun's allowed to grow beyond `file_size_limit` bytes (RLIMIT_FSIZE; -1:
// no limit), so that its writes fail as on a full disk.
Result RunZunLimited(const std::vector<std::string>& args, long file_size_limit,
                     const std::string& input = "");

// A `zun -` process that reads commands as they are written.
class Session {
 public:
  Session();
  ~Session();
  // Writes one command line.
  void Send(const std::string& line);
  // The next line of its output, without "\n"; "" after 10 seconds without one.
  std::string ReadLine();
  // Closes its input and returns its exit status.
  int Finish();

 private:
  int pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffer_;
};

}  // namespace zuntest
