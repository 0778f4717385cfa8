// ZunRouter [--once] [--poll-only] [--poll-ms N]: the message router that runs beside the game.
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "framework/cli/command_line.h"

#include "framework/data/master_databank.h"
#include "framework/file/file.h"
#include "framework/link/router_state.h"
#include "framework/platform/files.h"
#include "framework/platform/program_lock.h"
#include "framework/platform/signals.h"
#include "framework/status/status.h"
#include "tools/router/router.h"

int main(int argc, char** argv) {
  // Called first, before any flag is parsed or any file or socket is opened.
  platform::IgnoreWriteFailureSignals();
  Router::Options options;
  // The description names the databank and the key that hold the input queue, so the help text
  // shows where the queue is registered.
  CLI::App app(std::string("ZunRouter, the message router of the Vorrik game: it reads the "
                           "router's input queue (\"") +
                   Data::master::kRouterInput + "\" in " + Data::master::kDatabank +
                   ") and delivers each message into the queue of the program it is for. One "
                   "router runs per computer.",
               "ZunRouter");
  app.set_version_flag("--version", std::string("ZunRouter (Vorrik) ") + VORRIK_VERSION,
                       "Print the version and exit");
  app.add_flag("--once", options.once, "Deliver what is waiting, then end");
  app.add_flag("--poll-only", options.poll_only,
               "Look at the queue every poll interval instead of waking on file changes");
  // A given value must be positive. Run treats a value not above zero as no choice and picks 5000
  // ms when the folder is watched, or 1000 ms with --poll-only.
  app.add_option("--poll-ms", options.poll_milliseconds,
                 "The poll interval in milliseconds (default 5000 as a backstop of the wake-up on "
                 "file changes, 1000 with --poll-only)")
      ->check(CLI::PositiveNumber);
  bool log_file_only = false;
  app.add_flag("--log-file-only", log_file_only,
               "Write the log records to Router.log only, not to standard error as well");
  // A non-negative result is the exit code to end with at once, as after help, version or a bad
  // flag; only a negative one lets start-up go on.
  if (const int ended = cli::ParseCommandLine(app, argc, argv, "ZunRouter"); ended >= 0)
    return ended;

  // Standard error gets the log records too, unless --log-file-only was given.
  Router::LogToStandardError(!log_file_only);
  // SIGHUP reopens the log, as a service's log rotation expects; SIGTERM and SIGINT end it.
  platform::CatchReopenRequests();
  platform::CatchTerminationRequests();
  // Two readers of one queue would take each other's messages: one router per machine.
  File::InitInterfaceFileAccess();
  // The guard's lock file lives in the interface temp directory: one that is missing is made, so
  // that its absence is not taken for another router.
  const std::string temp_dir = File::InterfaceTempDir();
  // An existing folder is used as it is; only a missing one is made. If making it fails, the
  // program ends with 1 before any lock is tried.
  if (!platform::FolderExists(temp_dir) && !platform::CreateFolder(temp_dir)) {
    std::fprintf(stderr,
                 "ZunRouter: the interface temp directory %s is missing and cannot be made; "
                 "this one does not start.\n",
                 temp_dir.c_str());
    return 1;
  }
  const std::string lock = Router::LockName();
  // There are three outcomes: held by another process, failed with a reason, or taken. Only the
  // last lets start-up go on, and instance stays in scope until main returns.
  platform::LockResult instance = platform::TakeProgramLock(lock);
  if (instance.outcome == platform::LockOutcome::kHeldElsewhere) {
    std::fprintf(stderr,
                 "ZunRouter: another router is already running on this computer; "
                 "this one does not start.\n");
    return 1;
  }
  // A lock that cannot be taken at all is told apart from one held elsewhere, and its reason is
  // printed.
  if (instance.outcome == platform::LockOutcome::kFailed) {
    std::fprintf(stderr,
                 "ZunRouter: cannot take the router's lock %s (%s); this one does not start.\n",
                 lock.c_str(), instance.reason.c_str());
    return 1;
  }

  // InputQueue registers a default queue under the interface temp directory when none is
  // registered, so queue is always named here.
  const std::string queue = Router::InputQueue();
  // Writes the host name as the local ID only when no ID is set, so the start record below names a
  // computer.
  Router::EnsureLocalID();
  STATUS::RegisterApplication(Router::kAppName);
  // A state record that cannot be written is only warned about; routing goes on without it.
  if (!Router::StartStateRecord()) {
    std::fprintf(stderr,
                 "ZunRouter: cannot write its state record %s; zun router status will "
                 "not show its counts.\n",
                 Router::StateName().c_str());
  }
  Router::WriteRouterLog("Router started, reading [" + queue + "] as computer [" +
                         STATUS::RetrieveLocalID() + "]");
  std::printf("ZunRouter: routing messages from %s\n", queue.c_str());
  // Flushed so that a reader of a pipe sees the start line at once rather than when the buffer
  // fills.
  std::fflush(stdout);

  // Returns on a termination request, or after the first look with --once. EndStateRecord then
  // writes the last counts and closes the record.
  Router::Run(options);
  Router::EndStateRecord();

  STATUS::UnregisterApplication(Router::kAppName);
  Router::WriteRouterLog("Router stopped");
  return 0;
}
