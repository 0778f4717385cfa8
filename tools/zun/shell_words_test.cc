// Word splitting of script lines, as a POSIX shell splits them (without expansions).
#include "tools/zun/shell_words.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Words = std::vector<std::string>;

// Each case pairs a script line with the words it must give, covering blanks, comments, each
// quoting form, backslashes, C escapes in $'...' and a trailing CR.
TEST(SplitShellWords, SplitsAndUnquotesLikeAShell) {
  struct Case {
    std::string line;
    Words words;
  } cases[] = {
      {"db query People name", {"db", "query", "People", "name"}},
      {"  db\tquery   People  ", {"db", "query", "People"}},
      {"", {}},
      {"   # a comment", {}},
      {"db query x # trailing comment", {"db", "query", "x"}},
      {"a#b", {"a#b"}},
      {"db set People 'full name' 'Ann Lee'", {"db", "set", "People", "full name", "Ann Lee"}},
      {"db set People \"a \\\"b\\\" \\\\ \\$x \\n\"", {"db", "set", "People", "a \"b\" \\ $x \\n"}},
      {"a\\ b c\\'d", {"a b", "c'd"}},
      {"'' \"\" x", {"", "", "x"}},
      {"pre'quoted'post", {"prequotedpost"}},
      {"'C:\\Game\\People'", {"C:\\Game\\People"}},
      {"C:\\\\Game", {"C:\\Game"}},
      {"$'a\\r\\nb'", {"a\r\nb"}},
      {"$'tab\\there' $'\\x41\\101\\'q\\\\'", {"tab\there", "AA'q\\"}},
      {"$'\\z'", {"\\z"}},
      {"cost $5", {"cost", "$5"}},
      {"line\r", {"line"}},
  };
  // Every case must both succeed and match; streaming the line names the failing case in the
  // report.
  for (const Case& c : cases) {
    Words words;
    std::string error;
    EXPECT_TRUE(zun::SplitShellWords(c.line, &words, &error)) << c.line;
    EXPECT_EQ(words, c.words) << c.line;
  }
}

TEST(SplitShellWords, RefusesUnfinishedQuotes) {
  // Each line ends inside an open quote or right after a backslash; the last one ends on a
  // backslash inside $'...'.
  for (const char* line : {"db 'open", "db \"open", "db $'open", "db end\\", "$'\\"}) {
    Words words;
    std::string error;
    EXPECT_FALSE(zun::SplitShellWords(line, &words, &error)) << line;
    // A refusal must also carry a reason, not just return false.
    EXPECT_FALSE(error.empty()) << line;
  }
}

}  // namespace
