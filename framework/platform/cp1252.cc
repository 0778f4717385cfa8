// Windows-1252, the system's 8-bit code page, to and from UTF-8: for display, for the console's
// arguments and output, and for host file names.
#include "framework/platform/text.h"

namespace platform {
namespace {

// Code points of 0x80..0x9F; the five bytes Windows-1252 leaves undefined map to the C1 controls
// of the same value, as Windows converts them.
constexpr char32_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(char32_t code, std::string* out) {
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

char FromCodePoint(char32_t code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<char>(code);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == code) return static_cast<char>(0x80 + i);
  return '?';
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    char32_t code = byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
    AppendUtf8(code, &out);
  }
  return out;
}

namespace {

// Reads the UTF-8 character at text[*i] into *code and moves *i past it; false for a stray, cut
// or overlong byte sequence, a surrogate or a code point beyond U+10FFFF.
bool NextUtf8(std::string_view text, size_t* i, char32_t* code) {
  unsigned char lead = static_cast<unsigned char>(text[*i]);
  int extra = lead < 0x80           ? 0
              : (lead >> 5) == 0x6  ? 1
              : (lead >> 4) == 0xE  ? 2
              : (lead >> 3) == 0x1E ? 3
                                    : -1;
  bool valid = extra >= 0 && *i + static_cast<size_t>(extra) < text.size();
  char32_t value = valid ? (extra == 0 ? lead : lead & (0x3F >> extra)) : 0;
  for (int k = 1; valid && k <= extra; ++k) {
    unsigned char next = static_cast<unsigned char>(text[*i + static_cast<size_t>(k)]);
    valid = (next & 0xC0) == 0x80;
    value = (value << 6) | (next & 0x3F);
  }
  constexpr char32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};  // shorter forms are not UTF-8
  valid =
      valid && value >= kLeast[extra] && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
  if (!valid) return false;
  *code = value;
  *i += static_cast<size_t>(extra) + 1;
  return true;
}

}  // namespace

bool Utf8ToCp1252Exact(std::string_view text, std::string* out) {
  out->clear();
  out->reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char32_t code = 0;
    if (!NextUtf8(text, &i, &code)) return false;
    char byte = FromCodePoint(code);
    // A character the code page cannot hold.
    if (byte == '?' && code != '?') return false;
    *out += byte;
  }
  return true;
}

bool IsUtf8(std::string_view text) {
  size_t i = 0;
  char32_t code = 0;
  while (i < text.size()) {
    if (!NextUtf8(text, &i, &code)) return false;
  }
  return true;
}

bool HasHighByte(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

}  // namespace platform
