#include "framework/platform/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>

#include "framework/platform/clock.h"

namespace platform {
namespace {

struct SignalState {
  volatile sig_atomic_t requested = 0;
  volatile sig_atomic_t reopen = 0;
  bool hangup_reopens = false;
  int pipe_read = -1;
  volatile sig_atomic_t pipe_write = -1;
};

SignalState& State() {
  static SignalState state;
  return state;
}

void OnTerminationSignal(int) {
  SignalState& state = State();
  state.requested = 1;
  const char byte = 1;
  if (write(state.pipe_write, &byte, 1) < 0) {
    // Ignore error: the flag alone still ends the wait at the next timeout.
  }
}

void OnReopenSignal(int) {
  SignalState& state = State();
  state.reopen = 1;
  const char byte = 2;
  if (write(state.pipe_write, &byte, 1) < 0) {
    // Ignore error: a full pipe ends the wait already; without one the flag is looked at.
  }
}

}  // namespace

void IgnoreWriteFailureSignals() {
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
}

void CatchTerminationRequests() {
  SignalState& state = State();
  if (state.pipe_read >= 0) return;
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;
  state.pipe_read = fds[0];
  state.pipe_write = fds[1];
  struct sigaction action = {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait in progress returns at once
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  // Closing the terminal a program was started from is a request to end, not a crash.
  if (!state.hangup_reopens) sigaction(SIGHUP, &action, nullptr);
}

void CatchReopenRequests() {
  SignalState& state = State();
  state.hangup_reopens = true;
  struct sigaction action = {};
  action.sa_handler = OnReopenSignal;
  sigemptyset(&action.sa_mask);
  // Restarted calls: a SIGHUP must never make a write or a lock wait fail, or a message could be
  // dropped.
  action.sa_flags = SA_RESTART;
  sigaction(SIGHUP, &action, nullptr);
}

bool ReopenRequested() {
  return State().reopen != 0;
}

bool TakeReopenRequest() {
  SignalState& state = State();
  if (state.reopen == 0) return false;
  state.reopen = 0;
  return true;
}

bool TerminationRequested() {
  return State().requested != 0;
}

bool WaitForTerminationRequest(int timeout_milliseconds) {
  const int64_t deadline = MonotonicNanoseconds() + int64_t{timeout_milliseconds} * 1'000'000;
  while (!TerminationRequested()) {
    const int64_t left = (deadline - MonotonicNanoseconds() + 999'999) / 1'000'000;
    if (left <= 0) break;
    pollfd fd = {State().pipe_read, POLLIN, 0};
    // With no pipe (requests not caught) poll just sleeps for the timeout. A reopen request's
    // byte is taken and the wait goes on: the request stays noted.
    if (poll(&fd, State().pipe_read >= 0 ? 1 : 0, static_cast<int>(left)) > 0) {
      TakeSignalPipeBytes();
    }
  }
  return TerminationRequested();
}

int SignalPipe() {
  return State().pipe_read;
}

void TakeSignalPipeBytes() {
  char bytes[64];
  const int fd = State().pipe_read;
  while (fd >= 0 && read(fd, bytes, sizeof bytes) > 0) {
  }
}

}  // namespace platform
