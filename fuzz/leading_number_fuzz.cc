// The leading number of any text: never NaN, the same number strtod reads from the text's start
// where the two agree on what a number is, and written back by ShortestGeneral so that it reads
// as the same number again.
#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "framework/platform/text.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// strtod in the "C" locale on the text after its blanks and sign, where it reads the same kind of
// number: a decimal that begins with a digit or with "." and a digit. -1 where it does not apply.
int ReferenceNumber(std::string_view text, double* value) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string rest(text.substr(i));
  if (rest.find('\0') != std::string::npos) rest.resize(rest.find('\0'));
  bool starts = !rest.empty() &&
                (IsDigit(rest[0]) || (rest.size() > 1 && rest[0] == '.' && IsDigit(rest[1])));
  // strtod reads hexadecimal after "0x"; the system reads decimal only.
  if (!starts || (rest.size() > 1 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')))
    return -1;
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  double read = strtod_l(rest.c_str(), nullptr, c_locale);
  *value = negative ? -read : read;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  double value = platform::LeadingNumber(text);
  if (std::isnan(value)) abort();

  double expected = 0.0;
  if (ReferenceNumber(text, &expected) == 0 && !(value == expected)) abort();

  double rounded = platform::RoundHalfEven(value);
  if (std::isfinite(value) && !(std::fabs(rounded - value) <= 0.5)) abort();
  if (std::isfinite(value) && std::fmod(rounded, 1.0) != 0.0) abort();

  if (std::isfinite(value)) {
    std::string written = platform::ShortestGeneral(value);
    if (platform::LeadingNumber(written) != value) abort();
  }
  return 0;
}
