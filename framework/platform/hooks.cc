#include "framework/platform/hooks.h"

#include <stdio.h>
#include <stdlib.h>

#include "framework/platform/guarded.h"

namespace platform {
namespace {

Guarded<WindowHooks>& Hooks() {
  static Guarded<WindowHooks> hooks;
  return hooks;
}

}  // namespace

void InstallWindowHooks(const WindowHooks& hooks) {
  Hooks().Exchange(hooks);  // the hooks replaced are not needed
}

void ShowWarning(const std::string& title, const std::string& text) {
  WindowHooks hooks = Hooks().Get();
  if (hooks.show_warning != nullptr) {
    hooks.show_warning(title, text);
    return;
  }
  fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  fflush(stderr);
}

void ProcessPendingEvents() {
  WindowHooks hooks = Hooks().Get();
  if (hooks.process_events != nullptr) hooks.process_events();
}

void EndProgram(int code) {
  WindowHooks hooks = Hooks().Get();
  if (hooks.end_program != nullptr) hooks.end_program(code);
  // Without a window (or should the hook return), end here: no destructors, no handlers run.
  fflush(nullptr);
  _Exit(code);
}

}  // namespace platform
