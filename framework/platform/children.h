// The one way the platform starts another program: fork, then exec in the child, with the child's
// standard descriptors, session and environment set up between the two, and the errno of a
// failed exec reported back to the caller.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "framework/platform/descriptor.h"
#include "framework/platform/result.h"

namespace platform {

// How StartChild starts a program.
struct ChildSpec {
  // The program and its arguments; argv[0] is the program: a host path, or with search_path a
  // name without "/" that is looked for in the folders of PATH.
  std::vector<std::string> argv;
  bool search_path = false;
  // The child's environment ("NAME=value" each) when own_environment; else this program's.
  bool own_environment = false;
  std::vector<std::string> environment;
  // The descriptors that become the child's standard input, output and error; -1: this
  // program's own.
  int standard[3] = {-1, -1, -1};
  // In a session of its own, so that no terminal signals it.
  bool own_session = false;
  // Started through a middle child that ends at once: the program belongs to init, never becomes
  // this program's zombie, and its process id is not known here.
  bool detached = false;
  // With detached: the started program is followed by a process descriptor, opened while the
  // middle child still holds its id so that the id cannot have been reused.
  bool watch = false;
};

// What StartChild did.
struct StartedChild {
  bool started = false;
  int pid = -1;      // the started program (for the caller to wait for); -1 when detached
  int error = 0;     // errno of the failed fork or exec when not started
  Descriptor watch;  // with watch: readable once the started program ended; none when not followed
};

// Starts the program. Its signals start at their defaults and unblocked, and no descriptor of
// this program but the standard ones lives on in it (held file locks above all). A child whose
// exec failed is reaped here; a started one is the caller's to wait for unless detached.
[[nodiscard]] StartedChild StartChild(const ChildSpec& spec);
// What a start told as a result: ok when started, else kStart of `path` with the errno of the
// fork or exec (EIO when it left none).
Result StartResult(const StartedChild& child, std::string_view path);

}  // namespace platform
