// ZunRouter [--once] [--poll-only] [--poll-ms N]: the message router that runs beside the game.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/file/file.h"
#include "framework/platform/files.h"
#include "framework/platform/program_lock.h"
#include "framework/platform/signals.h"
#include "framework/status/status.h"
#include "tools/router/router.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: ZunRouter [--once] [--poll-only] [--poll-ms N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  platform::IgnoreWriteFailureSignals();
  Router::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--once") {
      options.once = true;
    } else if (arg == "--poll-only") {
      options.poll_only = true;
    } else if (arg == "--poll-ms" && i + 1 < argc) {
      options.poll_milliseconds = std::atoi(argv[++i]);
      if (options.poll_milliseconds <= 0) return Usage();
    } else {
      return Usage();
    }
  }

  platform::CatchTerminationRequests();
  // Two readers of one queue would take each other's messages: one router per machine.
  File::InitInterfaceFileAccess();
  // The guard's lock file lives in the interface temp directory: one that is missing is made, so
  // that its absence is not taken for another router.
  const std::string temp_dir = File::InterfaceTempDir();
  if (!platform::FolderExists(temp_dir) && !platform::CreateFolder(temp_dir)) {
    std::fprintf(stderr,
                 "ZunRouter: the interface temp directory %s is missing and cannot be made; "
                 "this one does not start.\n",
                 temp_dir.c_str());
    return 1;
  }
  const std::string lock = temp_dir + "\\ZUN Router.lock";
  platform::LockResult instance = platform::TakeProgramLock(lock);
  if (instance.outcome == platform::LockOutcome::kHeldElsewhere) {
    std::fprintf(stderr,
                 "ZunRouter: another router is already running on this computer; "
                 "this one does not start.\n");
    return 1;
  }
  if (instance.outcome == platform::LockOutcome::kFailed) {
    std::fprintf(stderr,
                 "ZunRouter: cannot take the router's lock %s (%s); this one does not start.\n",
                 lock.c_str(), instance.reason.c_str());
    return 1;
  }

  const std::string queue = Router::InputQueue();
  Router::EnsureLocalID();
  STATUS::RegisterApplication(Router::kAppName);
  Router::WriteRouterLog("Router started, reading [" + queue + "] as computer [" +
                         STATUS::RetrieveLocalID() + "]");
  std::printf("ZunRouter: routing messages from %s\n", queue.c_str());
  std::fflush(stdout);

  Router::Run(options);

  STATUS::UnregisterApplication(Router::kAppName);
  Router::WriteRouterLog("Router stopped");
  return 0;
}
