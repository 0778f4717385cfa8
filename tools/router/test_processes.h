// Real programs for the multi-process test and the benchmark: install a copy of an executable
// into the test's own ZUN_ROOT (so that its logs and queues stay there), start, run and stop it.
#pragma once
#include <string>
#include <vector>

namespace testproc {

// Copies the executable at host path `source` into the host folder `folder` (created when
// missing) and returns the copy's host path.
std::string Install(const std::string& source, const std::string& folder);

// Starts a program; stdout and stderr go to the given host files ("" leaves them alone).
// Returns its process id, or -1.
int Start(const std::vector<std::string>& argv, const std::string& stdout_path = "",
          const std::string& stderr_path = "");
// Runs a program to its end with `input` on stdin; returns its exit status (-1 on failure),
// its stdout in `output` and its stderr in `errors`.
int Run(const std::vector<std::string>& argv, std::string* output = nullptr,
        const std::string& input = "", std::string* errors = nullptr);
// True when the process has ended (or was reaped before); its exit status (or 128 + signal) goes
// to `status` when this call reaped it.
bool HasEnded(int pid, int* status);
// Sends a signal (SIGTERM by default).
void Signal(int pid, int signal_number);
// Ends a process: SIGTERM, then SIGKILL after `grace_ms`; reaps it and returns its status.
int Stop(int pid, int grace_ms = 10000);

}  // namespace testproc
