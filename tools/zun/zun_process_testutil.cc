/*
 * Builds zun command lines for tests and runs them as child processes. The built binary is copied
 * once to the test's host path for C:\Program\zun, and every argv starts with that copy. The argv
 * is passed to child::Run for one-shot runs or to child::Conversation for piped sessions.
 */
#include "tools/zun/zun_process_testutil.h"

#include <filesystem>

#include "framework/platform/paths.h"

namespace zuntest {
namespace {

// The copy of zun in the test's program folder.
std::string Program() {
  std::string copy = platform::HostPath("C:\\Program\\zun");
  // The copy is made only if none exists, so later calls reuse it.
  if (!std::filesystem::exists(copy)) std::filesystem::copy_file(ZUN_BINARY, copy);
  return copy;
}

std::vector<std::string> Command(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {Program()};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

}  // namespace

Result RunZun(const std::vector<std::string>& args, const std::string& input) {
  // A limit of -1 leaves file sizes unrestricted.
  return RunZunLimited(args, -1, input);
}

Result RunZunLimited(const std::vector<std::string>& args, long file_size_limit,
                     const std::string& input) {
  child::RunOptions options;
  options.input = input;
  options.file_size_limit = file_size_limit;
  return child::Run(Command(args), options);
}

// The single "-" argument starts zun in its interactive command-reading mode.
Session::Session() : child::Conversation(Command({"-"})) {}

}  // namespace zuntest
