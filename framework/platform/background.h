// Programs that run on their own beside the one that started them (a service started by hand
// where no service manager runs), the signals that stop them, short helper programs run to their
// end, and the systemd user manager that runs services where there is one.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "framework/platform/result.h"

namespace platform {

// Starts the executable at the host path `executable` with `arguments`, detached from the
// caller: in a session of its own (no terminal, so a closed terminal sends it nothing), standard
// input from /dev/null, standard output and error into the host file `output`, emptied first
// (made 0600 when missing). The caller learns of its early end with BackgroundProgramEnded; once
// the caller ends, the system reaps it.
struct BackgroundProgram {
  Result result;  // why it could not be started: kCreate of `output`, or kStart of `executable`
  int pid = -1;   // its process id once started
};
BackgroundProgram StartInBackground(const std::string& executable,
                                    const std::vector<std::string>& arguments,
                                    const std::string& output);
// True when the program that StartInBackground started as `pid` has ended (reaping it); its exit
// status, or 128 + the signal that killed it, goes to `status`.
bool BackgroundProgramEnded(int pid, int* status);

enum class StopSignal {
  kTerminate,  // SIGTERM: a request to end cleanly
  kKill,       // SIGKILL: ends it at once
};
// Sends the signal to the process `pid`; false when there is no such process or it may not be
// signalled.
bool SignalProcess(int pid, StopSignal signal);

// Runs a program to its end, found on PATH when `argv[0]` holds no "/", with standard input from
// /dev/null; its standard output and error, together, go to `output`. Returns its exit status;
// -1 when it could not be started or was killed.
int RunProgram(const std::vector<std::string>& argv, std::string* output);

// True when a systemd user manager runs for this user: its private socket is in
// $XDG_RUNTIME_DIR/systemd.
bool UserServiceManagerRunning();
// Writes `content` as the drop-in file `name` of the user unit `unit` (in
// $XDG_CONFIG_HOME/systemd/user/<unit>.d, ~/.config when that is unset), making its folders.
// Answers whether the file now holds `content`; `changed` tells whether it had to be written.
bool WriteUserUnitDropIn(std::string_view unit, std::string_view name, std::string_view content,
                         bool* changed);

}  // namespace platform
