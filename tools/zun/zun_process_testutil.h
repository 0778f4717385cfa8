// Runs the real zun program from a test: once with arguments, or as a session driven through
// pipes. The program is copied into the test's "C:\Program" first, so that it shares the test's
// program folder (its logs and relative databank names).
#pragma once
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace zuntest {

using Result = child::Result;

// Runs zun with the arguments and the standard input given, and waits for it to end.
Result RunZun(const std::vector<std::string>& args, const std::string& input = "");
// RunZun with no file of zun's allowed to grow beyond `file_size_limit` bytes (RLIMIT_FSIZE; -1:
// no limit), so that its writes fail as on a full disk.
Result RunZunLimited(const std::vector<std::string>& args, long file_size_limit,
                     const std::string& input = "");

// A `zun -` process that reads commands as they are written (Send, ReadLine, Finish).
class Session : public child::Conversation {
 public:
  Session();
};

}  // namespace zuntest
