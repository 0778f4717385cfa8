// The user's terminal and locale, for programs that talk to a person on the command line.
#pragma once
#include <cstddef>
#include <string_view>

namespace platform {

// True when the locale the user chose (LC_ALL, LC_CTYPE, LANG) writes text in UTF-8. Sets the
// program's character-type locale from the environment on first use.
bool UserLocaleIsUtf8();
// True when standard input is a terminal.
bool InputIsTerminal();
// Writes lines to standard error as far as it takes them at once: a pipe that is full or that
// nobody reads makes the rest be dropped, never the caller wait. Each write is at most PIPE_BUF
// bytes cut after a line break where one falls, so that a pipe gets whole lines. Answers how
// many bytes went out.
size_t WriteToStandardErrorAtOnce(std::string_view lines);

}  // namespace platform
