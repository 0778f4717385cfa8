// The interactive shell: libedit reads each line with editing and history, and the line runs as a
// line of a script does. libedit is loaded here, when the shell starts, so that no other run of
// zun maps it at its start; without it the shell reads plain lines.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <editline/readline.h>

#include "framework/platform/shared_library.h"
#include "tools/zun/commands.h"

namespace zun {
namespace {

constexpr char kLineEditingLibrary[] = "libedit.so.2";

// The line editor's two functions; both null when the library is not there.
struct LineEditor {
  decltype(&readline) read_line = nullptr;
  decltype(&add_history) remember = nullptr;
};

LineEditor LoadLineEditor() {
  LineEditor editor;
  void* library = platform::LoadSharedLibrary(kLineEditingLibrary);
  if (library == nullptr) return editor;
  editor.read_line =
      reinterpret_cast<decltype(&readline)>(platform::SharedLibrarySymbol(library, "readline"));
  editor.remember = reinterpret_cast<decltype(&add_history)>(
      platform::SharedLibrarySymbol(library, "add_history"));
  if (editor.read_line == nullptr || editor.remember == nullptr) editor = LineEditor();
  return editor;
}

// The next line typed after the prompt; false at the end of the input.
bool ReadLine(const LineEditor& editor, std::string* line) {
  if (editor.read_line == nullptr) {
    std::printf("zun> ");
    std::fflush(stdout);
    return static_cast<bool>(std::getline(std::cin, *line));
  }
  char* read = editor.read_line("zun> ");
  if (read == nullptr) return false;  // Ctrl-D, or the terminal is gone
  *line = read;
  std::free(read);
  return true;
}

}  // namespace

int RunInteractive() {
  const LineEditor editor = LoadLineEditor();
  std::printf("%s: type a command as after \"zun\" (--help lists them); Ctrl-D ends.\n",
              VersionText().c_str());
  std::fflush(stdout);
  int status = kDone;
  std::string line;
  while (ReadLine(editor, &line)) {
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    if (editor.remember != nullptr) editor.remember(line.c_str());
    if (line == "exit" || line == "quit") break;
    status = RunLine(line);
  }
  std::printf("\n");
  return status;
}

}  // namespace zun
