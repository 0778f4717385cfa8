// The three window hooks. The framework never includes Qt: framework/qt installs the window forms;
// programs without a window keep the console forms.
#pragma once
#include <string>

namespace platform {

struct WindowHooks {
  void (*show_warning)(const std::string& title, const std::string& text) = nullptr;
  void (*process_events)() = nullptr;
  void (*end_program)(int code) = nullptr;
};

void InstallWindowHooks(const WindowHooks& hooks);
// A modal warning box; stderr without a window.
void ShowWarning(const std::string& title, const std::string& text);
// Processes the window's pending events; nothing without a window.
void ProcessPendingEvents();
// Ends the program at once.
[[noreturn]] void EndProgram(int code);

}  // namespace platform
