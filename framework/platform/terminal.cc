// The user's terminal and locale.
#include "framework/platform/terminal.h"

#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cstring>

namespace platform {

bool UserLocaleIsUtf8() {
  // Only the character type is taken from the environment: numbers keep the C locale's form.
  static const bool utf8 = [] {
    if (setlocale(LC_CTYPE, "") == nullptr) return false;
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr &&
           (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }();
  return utf8;
}

bool InputIsTerminal() {
  return isatty(STDIN_FILENO) == 1;
}

}  // namespace platform
