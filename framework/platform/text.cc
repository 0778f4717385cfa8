// Number reading and writing without the C locale (a window program runs under the user's
// locale, whose decimal comma must not change how the system reads or writes numbers).
#include "framework/platform/text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace platform {

double LeadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string number;  // the digits read, in a form from_chars accepts
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    number += text[i++];
    ++digits;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    std::string fraction;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      fraction += text[i++];
      ++digits;
    }
    if (!fraction.empty()) number += "." + fraction;
  }
  if (digits == 0) return 0.0;
  if (number[0] == '.') number.insert(0, "0");
  // An exponent counts only with at least one digit: "1e" and "1e+" read 1.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    size_t first_digit = j;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') exponent += text[j++];
    if (j > first_digit) number += exponent;
  }
  double value = 0.0;
  auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large reads as infinity, too small as 0, as strtod would.
    bool huge = number.find("e-") == std::string::npos && (number[0] != '0' || number.size() > 1);
    value = huge ? std::numeric_limits<double>::infinity() : 0.0;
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

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string Trim(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace platform
