// The processes of an end-to-end test: programs started by the test, and the programs those
// start in turn. Every one of them is ended by its id and reaped when the test is over.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace e2e {

class Processes {
 public:
  // Orphans of the programs started here (VorrikMain, started detached by VorrikCity) become
  // children of the test, so they can be reaped too.
  Processes();
  // Kills and reaps every process still running.
  ~Processes();

  // Starts a program (host path) with arguments in a host working folder; -1 when it fails.
  pid_t Start(const std::string& program, const std::vector<std::string>& args,
              const std::string& folder);
  // Runs a program to its end and returns what it wrote to standard output.
  std::string Run(const std::string& program, const std::vector<std::string>& args,
                  const std::string& folder);
  // The id of a running child or grandchild whose executable is `program`; -1 when none.
  pid_t Find(const std::string& program);
  // Asks a process to terminate (SIGTERM).
  void RequestTermination(pid_t pid);
  // True once the process has ended; it is then reaped.
  bool Ended(pid_t pid);

 private:
  std::vector<pid_t> started_;
};

}  // namespace e2e
