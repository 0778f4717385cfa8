// The tests' child processes, started from several threads at once as the link tests do.
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(ChildProcess, ProgramsRunFromTwoThreadsAtOnceEachSeeTheEndOfTheirInput) {
  // A program started by one thread must not inherit the pipes of a program that the other
  // thread starts meanwhile: it would keep that program's input open, and both would wait.
  constexpr int kRuns = 100;
  std::vector<int> finished(2, 0);
  auto runs = [&](int thread) {
    for (int run = 0; run < kRuns; ++run) {
      const std::string input = "thread " + std::to_string(thread) + " run " + std::to_string(run);
      child::RunOptions options;
      options.input = input;
      const child::Result result = child::Run({"/bin/cat"}, options);
      if (result.status == 0 && result.out == input) ++finished[static_cast<size_t>(thread)];
    }
  };
  std::thread one(runs, 0);
  std::thread two(runs, 1);
  one.join();
  two.join();
  EXPECT_EQ(finished, std::vector<int>(2, kRuns));
}

}  // namespace
