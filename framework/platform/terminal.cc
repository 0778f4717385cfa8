// The user's terminal and locale.
#include "framework/platform/terminal.h"

#include <errno.h>
#include <langinfo.h>
#include <limits.h>
#include <locale.h>
#include <poll.h>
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

size_t WriteToStandardErrorAtOnce(std::string_view lines) {
  size_t sent = 0;
  while (sent < lines.size()) {
    // A pipe that polls writable has room for PIPE_BUF bytes, which it takes in one write.
    struct pollfd out = {STDERR_FILENO, POLLOUT, 0};
    int ready;
    do {
      ready = poll(&out, 1, 0);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0 || (out.revents & POLLOUT) == 0) break;
    std::string_view piece = lines.substr(sent, PIPE_BUF);
    if (sent + piece.size() < lines.size()) {
      const size_t line_end = piece.rfind('\n');
      if (line_end != std::string_view::npos) piece = piece.substr(0, line_end + 1);
    }
    ssize_t put;
    do {
      put = write(STDERR_FILENO, piece.data(), piece.size());
    } while (put < 0 && errno == EINTR);
    if (put <= 0) break;
    sent += static_cast<size_t>(put);
  }
  return sent;
}

}  // namespace platform
