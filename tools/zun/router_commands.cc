// The router group of the console: start and stop the router, show its state and that of its
// link, join a broker for play between computers and leave it.
//
// Start and stop go through the systemd user service "zun-router" where a user manager runs and
// the unit is installed; elsewhere (a container, a headless machine) start runs ZunRouter in the
// background itself and stop signals the process that holds the router's instance lock.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "framework/data/data.h"
#include "framework/data/master_databank.h"
#include "framework/file/file.h"
#include "framework/link/join.h"
#include "framework/link/router_state.h"
#include "framework/link/service_unit.h"
#include "framework/link/settings.h"
#include "framework/platform/background.h"
#include "framework/platform/clock.h"
#include "framework/platform/files.h"
#include "framework/platform/paths.h"
#include "framework/platform/program_lock.h"
#include "framework/platform/queue_files.h"
#include "framework/platform/text.h"
#include "framework/status/status.h"
#include "tools/zun/commands.h"

namespace zun {
namespace {

int Join(const std::string& address, const std::string& password_file, const std::string& tls_ca,
         int keep_alive) {
  if (password_file.empty()) return Misuse("zun router join: --password-file FILE is needed");
  Link::JoinRequest request;
  request.address = address;
  request.password_file = password_file;
  request.tls_ca = tls_ca;
  request.keep_alive = keep_alive;
  // When no broker answers now, the router connects once one does.
  request.keep_when_no_broker = true;
  const Link::JoinResult result = Link::Join(request);
  switch (result.outcome) {
    case Link::JoinOutcome::kJoined:
      std::printf("%s\n", result.message.c_str());
      return kDone;
    case Link::JoinOutcome::kNoBroker:
      if (!result.stored) return NotDone("router join: " + result.message);
      std::fprintf(stderr,
                   "zun router join: %s The broker keeps messages for this computer only from "
                   "its router's first connection.\n",
                   result.message.c_str());
      std::printf("Joined the broker %s; a running ZunRouter connects once it answers.\n",
                  address.c_str());
      return kDone;
    case Link::JoinOutcome::kBadRequest:
    case Link::JoinOutcome::kBadId:
      return Misuse("zun router join: " + result.message);
    case Link::JoinOutcome::kWrongPassword:
    case Link::JoinOutcome::kRefused:
    case Link::JoinOutcome::kNotWritten:
      break;
  }
  return NotDone("router join: " + result.message);
}

int Leave() {
  const platform::Result left = Link::Leave();
  if (!left.ok()) return NotDone(platform::Describe(left));
  std::printf("Left the broker; messages are delivered on this computer only.\n");
  return kDone;
}

constexpr const char* kUnit = Link::kServiceUnit;
// A router takes its lock within moments of its start; a busy machine gets some slack.
constexpr int kStartWaitMilliseconds = 10000;
constexpr int kKillWaitMilliseconds = 5000;

// Waits until the router's lock is held (`held`) or free, up to `milliseconds`; the holder as
// last seen.
platform::LockHolderProcess WaitForRouterLock(bool held, int milliseconds) {
  const int64_t end = platform::MonotonicNanoseconds() + int64_t{milliseconds} * 1'000'000;
  for (;;) {
    const platform::LockHolderProcess now = platform::ProbeProgramLockHolder(Link::LockName());
    const bool live = now.holder == platform::LockHolder::kLive;
    if (live == held || platform::MonotonicNanoseconds() > end) return now;
    platform::SleepMilliseconds(10);
  }
}

// The ZunRouter to start: the one beside this console, as the game's folder holds both, else the
// one that registered itself in STATUS. A host path; "" when there is none.
std::string RouterExecutable() {
  std::string beside = platform::HostPath(platform::ProgramFolder() + "\\ZunRouter");
  if (platform::HostFileLength(beside) > 0) return beside;
  std::string registered = STATUS::RetrieveRunPath(Link::kRouterAppName);
  if (registered.size() > 4 && registered.substr(registered.size() - 4) == ".EXE") {
    registered.resize(registered.size() - 4);
  }
  const std::string host = registered.empty() ? "" : platform::HostPath(registered);
  return !host.empty() && platform::HostFileLength(host) > 0 ? host : "";
}

// The folder part of a host path.
std::string HostFolderOf(const std::string& path) {
  return path.substr(0, path.rfind('/'));
}

// systemctl --user with `words`; its exit status (-1 when it could not run) and its output.
int Systemctl(const Words& words, std::string* output = nullptr) {
  Words argv = {"systemctl", "--user"};
  argv.insert(argv.end(), words.begin(), words.end());
  std::string text;
  const int status = platform::RunProgram(argv, &text);
  if (output != nullptr) *output = text;
  return status;
}

// True when a systemd user manager runs and knows the router's unit.
bool ServiceAvailable() {
  if (!platform::UserServiceManagerRunning()) return false;
  std::string state;
  return Systemctl({"show", "--property=LoadState", "--value", kUnit}, &state) == 0 &&
         state == "loaded\n";
}

int ReportStarted(const platform::LockHolderProcess& holder, const std::string& how) {
  std::printf("ZunRouter started (process %d%s); its log is %s\n", holder.pid, how.c_str(),
              (platform::ProgramFolder() + "\\Router.log").c_str());
  return kDone;
}

// The service runs the router of this console's game with this console's ZUN_ROOT: a drop-in
// beside the installed unit says so, written only when it changes.
int StartService(const std::string& router) {
  const std::string dropin = Link::ServiceDropIn(router, platform::ZunRoot());
  if (dropin.empty()) {
    return NotDone("router start: systemd cannot run a program at " + router +
                   " (a quote, a backslash or a control character in its path)");
  }
  bool changed = false;
  if (!platform::WriteUserUnitDropIn(kUnit, Link::kServiceDropIn, dropin, &changed)) {
    return NotDone("router start: cannot write the service's settings (drop-in game.conf)");
  }
  if (changed && Systemctl({"daemon-reload"}) != 0) {
    return NotDone("router start: systemctl --user daemon-reload failed");
  }
  std::string output;
  if (Systemctl({"start", kUnit}, &output) != 0) {
    return NotDone("router start: systemctl --user start zun-router failed: " + output);
  }
  const platform::LockHolderProcess holder = WaitForRouterLock(true, kStartWaitMilliseconds);
  if (holder.holder != platform::LockHolder::kLive) {
    return NotDone(
        "router start: the service zun-router did not start the router; journalctl --user -u "
        "zun-router tells why");
  }
  return ReportStarted(holder, ", service zun-router");
}

// Start and stop each hold the router's control lock for their whole course, so that they
// follow one another: a stop never looks between a start's launch of the router and the
// router's taking its lock, and so never says "stopped" (or "not running") while a router comes
// up behind it. A stop waits out its SIGTERM and SIGKILL; the wait allows for both.
constexpr int kControlWaitMilliseconds = 120000;

std::string ControlLockName() {
  File::InitInterfaceFileAccess();
  return File::InterfaceTempDir() + "\\ZUN Router control.lock";
}

// Waits until this console holds the control lock; "" then, else why it could not be had. The
// lock ends with the console.
std::string TakeControlLock() {
  const std::string name = ControlLockName();
  // The lock lives in the interface temp directory, which the first router start makes.
  const std::string temp_dir = File::InterfaceTempDir();
  if (!platform::FolderExists(temp_dir) && !platform::CreateFolder(temp_dir)) {
    return "the interface temp directory " + temp_dir + " is missing and cannot be made";
  }
  const int64_t end =
      platform::MonotonicNanoseconds() + int64_t{kControlWaitMilliseconds} * 1'000'000;
  for (;;) {
    const platform::LockResult taken = platform::TakeProgramLock(name);
    if (taken.outcome == platform::LockOutcome::kTaken) return "";
    if (taken.outcome == platform::LockOutcome::kFailed) {
      return "cannot take the lock " + name + " (" + taken.reason + ")";
    }
    if (platform::MonotonicNanoseconds() > end) {
      return "another zun router start or stop has held " + name + " for two minutes";
    }
    platform::SleepMilliseconds(10);
  }
}

int Start() {
  if (const std::string why = TakeControlLock(); !why.empty()) {
    return NotDone("router start: " + why);
  }
  const platform::LockHolderProcess running = platform::ProbeProgramLockHolder(Link::LockName());
  if (running.holder == platform::LockHolder::kLive) {
    std::printf("ZunRouter is already running (process %d).\n", running.pid);
    return kDone;
  }
  const std::string router = RouterExecutable();
  if (router.empty()) {
    return NotDone("router start: there is no ZunRouter beside zun in " +
                   platform::ProgramFolder() + ", and none is registered in STATUS");
  }
  if (ServiceAvailable()) return StartService(router);
  // Its output holds only what it says before its log begins (why it could not start, say): the
  // records go to Router.log alone, and the file is emptied at each start.
  const std::string output = HostFolderOf(router) + "/ZunRouter.out";
  const platform::BackgroundProgram started =
      platform::StartInBackground(router, {"--log-file-only"}, output);
  if (!started.result.ok()) return NotDone("router start: " + platform::Describe(started.result));
  const int pid = started.pid;
  const int64_t end =
      platform::MonotonicNanoseconds() + int64_t{kStartWaitMilliseconds} * 1'000'000;
  for (;;) {
    const platform::LockHolderProcess holder = platform::ProbeProgramLockHolder(Link::LockName());
    if (holder.holder == platform::LockHolder::kLive) {
      // Another start may have won the race: then that router runs, and this one ended.
      return holder.pid == pid
                 ? ReportStarted(holder, "")
                 : (std::printf("ZunRouter is already running (process %d).\n", holder.pid), kDone);
    }
    int status = 0;
    if (platform::BackgroundProgramEnded(pid, &status)) {
      std::string said;
      platform::ReadWholeHostFile(output, &said);  // Ignore error: the status tells enough
      while (!said.empty() && said.back() == '\n') said.pop_back();
      return NotDone("router start: ZunRouter ended at once (exit status " +
                     std::to_string(status) + ")" + (said.empty() ? "" : ": " + said));
    }
    if (platform::MonotonicNanoseconds() > end) {
      return NotDone("router start: ZunRouter (process " + std::to_string(pid) +
                     ") has not taken its lock after 10 seconds; see " + output);
    }
    platform::SleepMilliseconds(10);
  }
}

int Stop(int wait_seconds) {
  if (const std::string why = TakeControlLock(); !why.empty()) {
    return NotDone("router stop: " + why);
  }
  platform::LockHolderProcess holder = platform::ProbeProgramLockHolder(Link::LockName());
  if (holder.holder == platform::LockHolder::kNone) {
    std::printf("ZunRouter is not running.\n");
    return kDone;
  }
  if (holder.holder == platform::LockHolder::kUnknown) {
    return NotDone("router stop: cannot read the router's lock " + Link::LockName());
  }
  // A router that the service manager runs is stopped through it, or it would start it again.
  if (platform::UserServiceManagerRunning() && Systemctl({"is-active", "--quiet", kUnit}) == 0) {
    if (Systemctl({"stop", kUnit}) != 0) {
      return NotDone("router stop: systemctl --user stop zun-router failed");
    }
    holder = WaitForRouterLock(false, wait_seconds * 1000);
    if (holder.holder == platform::LockHolder::kNone) {
      std::printf("ZunRouter stopped (service zun-router).\n");
      return kDone;
    }
  }
  const int pid = holder.pid;
  if (pid <= 0) {
    return NotDone("router stop: the router's lock " + Link::LockName() +
                   " does not name the process that holds it");
  }
  if (!platform::SignalProcess(pid, platform::StopSignal::kTerminate)) {
    return NotDone("router stop: cannot send SIGTERM to ZunRouter (process " + std::to_string(pid) +
                   ")");
  }
  holder = WaitForRouterLock(false, wait_seconds * 1000);
  if (holder.holder != platform::LockHolder::kNone) {
    std::fprintf(stderr,
                 "zun: router stop: ZunRouter (process %d) did not end within %d seconds of "
                 "SIGTERM; ending it with SIGKILL\n",
                 pid, wait_seconds);
    if (holder.pid == pid) platform::SignalProcess(pid, platform::StopSignal::kKill);
    holder = WaitForRouterLock(false, kKillWaitMilliseconds);
    if (holder.holder != platform::LockHolder::kNone) {
      return NotDone("router stop: ZunRouter (process " + std::to_string(pid) +
                     ") still holds its lock after SIGKILL");
    }
  }
  std::printf("ZunRouter stopped (process %d).\n", pid);
  return kDone;
}

// The link's settings and state, as far as this computer has joined a broker.
void PrintLink() {
  Link::BrokerSettings settings;
  if (!Link::ReadBrokerSettings(&settings)) {
    std::printf("No broker: messages are delivered on this computer only.\n");
    return;
  }
  std::printf("Broker: %s:%d%s\n", settings.host.c_str(), settings.port,
              settings.tls_ca.empty() ? "" : " (TLS)");
  const std::string queue = Data::Query(Data::master::kDatabank, Data::master::kRouterInput);
  const std::string record =
      queue.empty() ? ""
                    : platform::ReadRecord(platform::SiblingHostPath(
                          platform::HostPath(File::ResolveInterfacePath(queue)), "", ".link"));
  if (record.empty()) {
    std::printf("The router has not run with these settings yet.\n");
    return;
  }
  // The router's record: fields apart by tabs.
  std::string shown = record;
  for (char& c : shown) {
    if (c == '\t') c = '\n';
  }
  std::printf("%s\n", shown.c_str());
}

// The link first (its lines are the link's record), then the router itself. Running is judged
// by the router's instance lock, which a killed router does not keep, not by STATUS.
int Status() {
  PrintLink();
  const platform::LockHolderProcess holder = platform::ProbeProgramLockHolder(Link::LockName());
  const std::string queue = Data::Query(Data::master::kDatabank, Data::master::kRouterInput);
  const int64_t waiting = queue.empty() ? 0 : Link::CountWaiting(queue);
  if (holder.holder != platform::LockHolder::kLive) {
    const bool unknown = holder.holder == platform::LockHolder::kUnknown;
    std::printf("ZunRouter: %s\nMessages: %lld waiting in its queue\n",
                unknown ? "unknown" : "not running", static_cast<long long>(waiting));
    return NotDone(unknown ? "the router's lock " + Link::LockName() + " cannot be read"
                           : "the router is not running (zun router start starts it)");
  }
  Link::RouterState state;
  const bool known =
      Link::ParseStateRecord(platform::ReadRecord(platform::HostPath(Link::StateName())), &state);
  // A lock taken by a router that did not write its id (an older one) names no process.
  const std::string process =
      holder.pid > 0 ? "as process " + std::to_string(holder.pid) : "(its process is not known)";
  std::printf("ZunRouter: running %s since %s\n", process.c_str(),
              known ? state.since.c_str() : "(unknown)");
  std::printf(
      "Messages: %lld delivered, %lld forwarded to other computers, %lld dropped, %lld "
      "waiting in its queue\n",
      static_cast<long long>(state.delivered), static_cast<long long>(state.forwarded),
      static_cast<long long>(state.dropped), static_cast<long long>(waiting));
  return kDone;
}

}  // namespace

void AddRouterCommands(CLI::App* zun, int* status) {
  CLI::App* group = zun->add_subcommand(
      "router", "The message router: start, stop, its state; play between computers");
  group->require_subcommand(1);
  AddCommand(group, "start", "",
             "starts ZunRouter (through the systemd user service zun-router where one can run "
             "it) and waits until it runs; exit 0 also when it runs already",
             status, [](const Words&) { return Start(); });
  auto wait_seconds = std::make_shared<int>(10);
  CLI::App* stop = AddCommand(
      group, "stop", "",
      "stops ZunRouter (SIGTERM, or through its service) and waits until it has ended; exit 0 "
      "also when it was not running",
      status, [wait_seconds](const Words&) { return Stop(*wait_seconds); });
  stop->add_option("--wait", *wait_seconds,
                   "seconds to wait for a clean end before SIGKILL (default 10)")
      ->check(CLI::PositiveNumber);
  auto password_file = std::make_shared<std::string>();
  auto tls_ca = std::make_shared<std::string>();
  auto keep_alive = std::make_shared<int>(Link::kDefaultKeepAliveSeconds);
  CLI::App* join = AddCommand(group, "join", "HOST[:PORT]",
                              "uses the MQTT broker at HOST (port 1883 when not given) to carry "
                              "messages to other computers",
                              status, [password_file, tls_ca, keep_alive](const Words& a) {
                                return Join(a[0], *password_file, *tls_ca, *keep_alive);
                              });
  join->add_option("--password-file", *password_file,
                   "the file that holds this computer's password at the broker (kept there)");
  join->add_option("--tls-ca", *tls_ca, "a CA file: the broker is reached through TLS");
  join->add_option("--keep-alive", *keep_alive,
                   "seconds of silence after which the broker takes this computer for gone "
                   "(default 10)");
  AddCommand(group, "leave", "", "delivers messages on this computer only", status,
             [](const Words&) { return Leave(); });
  AddCommand(group, "status", "",
             "shows whether the router runs (exit 1 when not), since when, its messages "
             "delivered, dropped and waiting, and the state of its link to the broker",
             status, [](const Words&) { return Status(); });
}

}  // namespace zun
