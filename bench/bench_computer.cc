/*
 * Runs one benchmark computer's programs as child processes: Env gives an /usr/bin/env prefix that
 * sets ZUN_ROOT and TEMP to this computer's root, and Zun and StartRouter append a program and its
 * arguments to it. Make must come first, since it creates the folders and copies in the programs
 * and password file that the later calls use; its && chain stops at the first failing step.
 */
#include "bench/bench_computer.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "bench/bench_figures.h"
#include "tests/support/child_process.h"

namespace bench {

std::vector<std::string> Computer::Env() const {
  return {"/usr/bin/env", "ZUN_ROOT=" + root, "TEMP=" + root + "/c/Temp"};
}

int Computer::Zun(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = Env();
  argv.push_back(zun);
  argv.insert(argv.end(), args.begin(), args.end());
  return child::Run(argv).status;
}

bool Computer::Make(const testbroker::Broker& broker) {
  std::filesystem::create_directories(root + "/c/Temp");
  std::filesystem::create_directories(root + "/c/Bench");
  zun = child::Install(ZUN_EXE, root + "/c/Tools");
  // BENCH_ROUTER names another ZunRouter to run instead of the one built here (one built from an
  // earlier revision, say), so that runs of the same benchmark compare the two.
  const char* other = std::getenv("BENCH_ROUTER");
  router =
      child::Install(other != nullptr && *other != '\0' ? other : ROUTER_EXE, root + "/c/Tools");
  // Written before Join, which hands this file to the console with --password-file.
  testbroker::Broker::WritePasswordFile(id, root + "/password");
  return Zun({"status", "local-id", id}) == 0 &&
         Zun({"db", "set", "C:\\FileLoc", "Bench One interface", "C:\\Bench\\one.POF"}) == 0 &&
         Join(broker);
}

bool Computer::Join(const testbroker::Broker& broker) const {
  return Zun({"router", "join", "127.0.0.1:" + std::to_string(broker.port()), "--password-file",
              root + "/password"}) == 0;
}

bool Computer::StartRouter(const std::vector<std::string>& options) {
  std::vector<std::string> argv = Env();
  argv.push_back(router);
  argv.insert(argv.end(), options.begin(), options.end());
  pid = child::Start(argv, "", root + "/router.out");
  return pid > 0;
}

bool Computer::Connected() const {
  // Matches only at position 0; an unreadable file reads as "" and gives false.
  return ReadFile(root + "/c/Temp/ZUN Router.input.POF.link").rfind("connected\t", 0) == 0;
}

bool Computer::WaitConnected(double seconds) const {
  const Clock::time_point start = Clock::now();
  while (!Connected()) {
    // Checked only after a failed look, so a router already connected returns true even with zero
    // seconds.
    if (Seconds(start) > seconds) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace bench
