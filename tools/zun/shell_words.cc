/*
 * SplitShellWords walks the line once with one index, skipping blanks between words and stopping
 * at a '#' that begins a word. It builds each word from adjacent pieces: a backslash pair, a
 * single-quoted run copied as is, a double-quoted run read by DoubleQuoted, a $'...' run read by
 * AnsiCQuoted, or a plain character. The two helpers move the shared index past the closing quote
 * and return false when the line ends first, which the splitter turns into its error text.
 */
#include "tools/zun/shell_words.h"

namespace zun {
namespace {

// Carriage return counts as a blank, so the CR of a CRLF line ends the last word and is dropped:
// "line\r" gives "line".
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// -1 for a non-hex character lets callers use one call both to test a digit and to take its value.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the body of $'...' from position i (after the opening quote) up to its closing quote.
bool AnsiCQuoted(std::string_view line, size_t* i, std::string* word) {
  while (*i < line.size()) {
    char c = line[(*i)++];
    if (c == '\'') return true;
    if (c != '\\') {
      *word += c;
      continue;
    }
    // A backslash as the last character leaves the quote open, so "$'\" fails even though it has
    // an opening quote.
    if (*i >= line.size()) return false;
    char e = line[(*i)++];
    switch (e) {
      case 'n':
        *word += '\n';
        break;
      case 'r':
        *word += '\r';
        break;
      case 't':
        *word += '\t';
        break;
      case 'a':
        *word += '\a';
        break;
      case 'b':
        *word += '\b';
        break;
      case 'e':
      case 'E':
        *word += '\x1b';
        break;
      case 'f':
        *word += '\f';
        break;
      case 'v':
        *word += '\v';
        break;
      case '\\':
        *word += '\\';
        break;
      case '\'':
        *word += '\'';
        break;
      case '"':
        *word += '"';
        break;
      case '?':
        *word += '?';
        break;
      case 'x': {
        int value = 0;
        int digits = 0;
        // At most two hex digits are read: "\x414" gives 'A' followed by a plain '4'.
        while (digits < 2 && *i < line.size() && HexValue(line[*i]) >= 0) {
          value = value * 16 + HexValue(line[(*i)++]);
          ++digits;
        }
        // "\x" with no hex digit after it is kept as the two characters backslash and x.
        if (digits == 0) {
          *word += "\\x";
        } else {
          *word += static_cast<char>(value);
        }
        break;
      }
      default:
        // Up to three octal digits, counting e itself: "\101" is 1*64 + 0*8 + 1 = 65, an 'A'.
        if (e >= '0' && e <= '7') {
          int value = e - '0';
          for (int digits = 1; digits < 3 && *i < line.size() && line[*i] >= '0' && line[*i] <= '7';
               ++digits)
            value = value * 8 + (line[(*i)++] - '0');
          *word += static_cast<char>(value);
        } else {
          // An unknown escape stays as written.
          *word += '\\';
          *word += e;
        }
    }
  }
  return false;
}

// Reads the body of "..." from position i (after the opening quote) up to its closing quote: a
// backslash keeps the next character only before " \ $ `, and stays as written elsewhere.
bool DoubleQuoted(std::string_view line, size_t* i, std::string* word) {
  while (*i < line.size()) {
    const char c = line[(*i)++];
    if (c == '"') return true;
    // Any other backslash stays, so "\n" inside double quotes is kept as backslash and n, not a
    // newline.
    if (c == '\\' && *i < line.size() &&
        (line[*i] == '"' || line[*i] == '\\' || line[*i] == '$' || line[*i] == '`')) {
      *word += line[(*i)++];
    } else {
      *word += c;
    }
  }
  return false;
}

}  // namespace

// On failure *words keeps the words finished before the error, and *error is written only when
// false is returned.
bool SplitShellWords(std::string_view line, std::vector<std::string>* words, std::string* error) {
  words->clear();
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    // '#' starts a comment only where a word would begin, so "a#b" stays one word.
    if (i >= line.size() || line[i] == '#') break;
    std::string word;
    while (i < line.size() && !IsBlank(line[i])) {
      char c = line[i];
      if (c == '\\') {
        if (i + 1 >= line.size()) {
          *error = "trailing backslash";
          return false;
        }
        word += line[i + 1];
        i += 2;
      } else if (c == '\'') {
        // Single quotes know no escapes: the next quote always ends the run, so "'C:\Game'" keeps
        // its backslash.
        size_t end = line.find('\'', i + 1);
        if (end == std::string_view::npos) {
          *error = "unterminated single quote";
          return false;
        }
        word.append(line.substr(i + 1, end - i - 1));
        i = end + 1;
      } else if (c == '"') {
        ++i;
        if (!DoubleQuoted(line, &i, &word)) {
          *error = "unterminated double quote";
          return false;
        }
      } else if (c == '$' && i + 1 < line.size() && line[i + 1] == '\'') {
        i += 2;
        if (!AnsiCQuoted(line, &i, &word)) {
          *error = "unterminated $' quote";
          return false;
        }
      } else {
        word += c;
        ++i;
      }
    }
    // A word made only of empty quotes is still pushed, so "''" yields one empty word.
    words->push_back(std::move(word));
  }
  return true;
}

}  // namespace zun
