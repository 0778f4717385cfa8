// A computer of the benchmark programs that play between computers on this one: its own ZUN root
// and Local ID, the console and the router copied into it, joined to a test broker.
#pragma once
#include <string>
#include <vector>

#include "tools/router/test_broker.h"

namespace bench {

struct Computer {
  std::string id;    // its Local ID: PC1, PC2, ...
  std::string root;  // host path of its ZUN_ROOT
  std::string zun;   // its console and router, copied into its root by Make
  std::string router;
  int pid = -1;  // its running router

  // The start of a command line that runs a program on this computer (its ZUN_ROOT and TEMP).
  std::vector<std::string> Env() const;
  // Runs its console with the arguments; the exit status.
  int Zun(const std::vector<std::string>& args) const;
  // Sets the computer up (folders, programs, its ID and password, the queue "Bench One" at
  // C:\Bench\one.POF) and joins it to the broker; false when a step failed. The router is the one
  // built here, or the one that the environment variable BENCH_ROUTER names.
  bool Make(const testbroker::Broker& broker);
  // Joins the computer to the broker (or to another one, which the running router follows).
  bool Join(const testbroker::Broker& broker) const;
  // Starts its router with the options; false when it did not start.
  bool StartRouter(const std::vector<std::string>& options = {});
  // True when its running router is connected to the broker and subscribed.
  bool Connected() const;
  // Waits until Connected; false after `seconds`.
  bool WaitConnected(double seconds = 30) const;
  // The host path of its queue "Bench One".
  std::string Queue() const { return root + "/c/Bench/one.POF"; }
};

}  // namespace bench
