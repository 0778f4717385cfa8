// The fixture of the tests that run the router as a real program beside real console processes:
// copies of ZunRouter and zun (ROUTER_EXE and ZUN_EXE of the test target) installed in
// "C:\Tools" of the test's own ZUN_ROOT, so that their folders, logs and default queues stay
// there. Programs whose ids are in pids_ are stopped when the test ends. The tests live in this
// namespace.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/io/io_test_util.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace routertest {

using iotest::EntryTexts;
using iotest::LogTexts;
using testenv::WaitFor;

inline constexpr char kCityQueue[] = "C:\\Tools\\Vorrik City.interface.POF";
inline constexpr char kRouterLog[] = "C:\\Tools\\Router.log";

class RouterTest : public testing::Test {
 protected:
  void SetUp() override {
    router_ = child::Install(ROUTER_EXE, Tools());
    zun_ = child::Install(ZUN_EXE, Tools());
  }

  void TearDown() override {
    for (int pid : pids_) child::Stop(pid);
  }

  // The host folder of "C:\Tools".
  static std::string Tools() { return testenv::Root() + "/c/Tools"; }

  // Starts the router with the options as the test's child, its standard error into the host
  // file `errors` ("" leaves it the test's), and waits until it routes. Returns its process id.
  int StartRouter(const std::vector<std::string>& options = {}, const std::string& errors = "") {
    const std::string out = testenv::Root() + "/router" + std::to_string(pids_.size()) + ".out";
    std::vector<std::string> argv = {router_};
    argv.insert(argv.end(), options.begin(), options.end());
    const int pid = child::Start(argv, "", out, errors);
    pids_.push_back(pid);
    EXPECT_TRUE(WaitFor([&] {
      return testenv::ReadHostFile(out).find("ZunRouter: routing messages") != std::string::npos;
    }));
    return pid;
  }

  // Runs zun with the arguments to its end.
  child::Result Zun(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {zun_};
    argv.insert(argv.end(), args.begin(), args.end());
    return child::Run(argv);
  }

  // True when the router's log holds a record with exactly this text.
  bool RouterLogHas(const std::string& text) {
    const std::vector<std::string> texts = LogTexts(kRouterLog);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }

  std::string router_;
  std::string zun_;
  std::vector<int> pids_;
};

}  // namespace routertest
