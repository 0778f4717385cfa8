// Splits a command line into words the way a POSIX shell does, without expansions: blanks
// separate words; '...' keeps text as it is; "..." keeps it except for \" \\ \$ \`; a backslash
// outside quotes keeps the next character; $'...' takes C escapes (\n \r \t \xHH \NNN ...);
// a word that begins with # starts a comment.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zun {

// False, with a reason in *error, for an unterminated quote or a trailing backslash.
bool SplitShellWords(std::string_view line, std::vector<std::string>* words, std::string* error);

}  // namespace zun
