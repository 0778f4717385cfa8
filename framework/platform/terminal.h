// The user's terminal and locale, for programs that talk to a person on the command line.
#pragma once

namespace platform {

// True when the locale the user chose (LC_ALL, LC_CTYPE, LANG) writes text in UTF-8. Sets the
// program's character-type locale from the environment on first use.
bool UserLocaleIsUtf8();
// True when standard input is a terminal.
bool InputIsTerminal();

}  // namespace platform
