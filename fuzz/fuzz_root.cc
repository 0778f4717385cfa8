#include "fuzz/fuzz_root.h"

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "tests/support/temp_root.h"

namespace fuzzenv {
namespace {

std::string& TheRoot() {
  static std::string root;
  return root;
}

void RemoveRoot() {
  testenv::RemoveTempRoot(TheRoot());
}

}  // namespace

const std::string& Root() {
  std::string& root = TheRoot();
  if (root.empty()) {
    // libFuzzer names its corpus folders relative to the folder it was started in: stay there.
    std::error_code error;
    std::filesystem::path started_in = std::filesystem::current_path(error);
    root = testenv::MakeTempRoot("zun-fuzz", "Program", "fuzz");
    if (root.empty() || error) {
      fputs("cannot make a private ZUN_ROOT under /tmp\n", stderr);
      abort();
    }
    std::filesystem::current_path(started_in, error);
    if (error) abort();
    atexit(RemoveRoot);
  }
  return root;
}

}  // namespace fuzzenv
