// Number reading and writing without the C locale (a window program runs under the user's
// locale, whose decimal comma must not change how the system reads or writes numbers).
#include "framework/platform/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace platform {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

double LeadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  size_t whole_start = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  std::string_view whole = text.substr(whole_start, i - whole_start);
  std::string_view fraction;
  if (i < text.size() && text[i] == '.') {
    size_t fraction_start = ++i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    fraction = text.substr(fraction_start, i - fraction_start);
  }
  if (whole.empty() && fraction.empty()) return 0.0;
  // An exponent counts only with at least one digit: "1e" and "1e+" read 1.
  std::string_view exponent;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    size_t first_digit = j;
    while (j < text.size() && IsDigit(text[j])) ++j;
    if (j > first_digit) exponent = text.substr(i, j - i);
  }
  std::string number = whole.empty() ? std::string("0") : std::string(whole);
  if (!fraction.empty()) number += "." + std::string(fraction);
  number += exponent;
  double value = 0.0;
  auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large reads as infinity and too small as 0, as strtod would: the sign of the decimal
    // exponent of the first significant digit tells which.
    size_t leading = whole.find_first_not_of('0');
    int64_t magnitude = leading != std::string_view::npos
                            ? static_cast<int64_t>(whole.size() - leading)
                            : -static_cast<int64_t>(fraction.find_first_not_of('0'));
    if (!exponent.empty()) {
      std::string_view digits = exponent.substr(1);
      bool negative_exponent = digits[0] == '-';
      if (digits[0] == '+' || digits[0] == '-') digits.remove_prefix(1);
      // An exponent with more digits than a double holds lies beyond any mantissa: it keeps 1e18.
      double shift = 1e18;
      std::from_chars(digits.data(), digits.data() + digits.size(), shift);
      if (negative_exponent) shift = -shift;
      magnitude =
          static_cast<int64_t>(std::clamp(static_cast<double>(magnitude) + shift, -1e18, 1e18));
    }
    value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (result.ec != std::errc()) {
    value = 0.0;
  }
  return negative ? -value : value;
}

double RoundHalfEven(double value) {
  if (!std::isfinite(value)) return value;
  double floor = std::floor(value);
  double difference = value - floor;
  if (difference < 0.5) return floor;
  if (difference > 0.5) return floor + 1.0;
  return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

std::string ShortestGeneral(double value) {
  if (value == 0.0) return "0";  // no "-0"
  char text[64];
  std::string shortest;
  for (int precision = 15; precision <= 17; ++precision) {
    auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, precision);
    shortest.assign(text, result.ptr);
    double back = 0.0;
    std::from_chars(shortest.data(), shortest.data() + shortest.size(), back);
    if (back == value) break;
  }
  for (char& c : shortest)
    if (c == 'e') c = 'E';
  return shortest;
}

char UpperCaseChar(char c) {
  unsigned char byte = static_cast<unsigned char>(c);
  if ((byte >= 'a' && byte <= 'z') || (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7))
    return static_cast<char>(byte - 0x20);
  switch (byte) {
    case 0x9A:  // s with caron
    case 0x9C:  // oe
    case 0x9E:  // z with caron
      return static_cast<char>(byte - 0x10);
    case 0xFF:  // y with diaeresis
      return static_cast<char>(0x9F);
  }
  return c;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperCaseChar(c);
  return out;
}

const std::array<char, 256>& UpperCaseTable() {
  static const std::array<char, 256> table = [] {
    std::array<char, 256> upper;
    for (int c = 0; c < 256; ++c) upper[c] = UpperCaseChar(static_cast<char>(c));
    return upper;
  }();
  return table;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const std::array<char, 256>& upper = UpperCaseTable();
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] &&
        upper[static_cast<unsigned char>(a[i])] != upper[static_cast<unsigned char>(b[i])])
      return false;
  return true;
}

std::string Trim(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace platform
