#include "framework/platform/hooks.h"

#include <stdio.h>
#include <stdlib.h>

#include <mutex>

namespace platform {
namespace {

struct HookState {
  std::mutex mutex;
  WindowHooks hooks;
};

HookState& State() {
  static HookState state;
  return state;
}

WindowHooks Current() {
  HookState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.hooks;
}

}  // namespace

void InstallWindowHooks(const WindowHooks& hooks) {
  HookState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.hooks = hooks;
}

void ShowWarning(const std::string& title, const std::string& text) {
  WindowHooks hooks = Current();
  if (hooks.show_warning != nullptr) {
    hooks.show_warning(title, text);
    return;
  }
  fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  fflush(stderr);
}

void ProcessPendingEvents() {
  WindowHooks hooks = Current();
  if (hooks.process_events != nullptr) hooks.process_events();
}

void EndProgram(int code) {
  WindowHooks hooks = Current();
  if (hooks.end_program != nullptr) hooks.end_program(code);
  // Without a window (or should the hook return), end here: no destructors, no handlers run.
  fflush(nullptr);
  _Exit(code);
}

}  // namespace platform
