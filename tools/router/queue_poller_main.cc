// queue_poller APP [MS]: a program that polls its own input queue with ReceiveMessage every MS
// milliseconds (50 by default), as the game's windows do with their timers, and prints each
// message, as received, with its source until it is asked to stop. The router's process tests use
// it as the receiving program.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/io/io.h"
#include "framework/platform/signals.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: queue_poller APP [MS]\n");
    return 2;
  }
  const std::string app = argv[1];
  const int poll_milliseconds = argc == 3 ? std::atoi(argv[2]) : 50;
  if (poll_milliseconds <= 0) return 2;
  platform::CatchTerminationRequests();
  while (!platform::TerminationRequested()) {
    const std::string message = IO::ReceiveMessage(app, 0);
    if (message.empty()) {
      platform::WaitForTerminationRequest(poll_milliseconds);
      continue;
    }
    std::printf("%s from %s\n", message.c_str(), IO::LastSource().c_str());
    std::fflush(stdout);
  }
  return 0;
}
