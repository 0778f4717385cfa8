// Text helpers on 8-bit text; one home for the system's number reading.
#pragma once
#include <array>
#include <string>
#include <string_view>

namespace platform {

// Leading number of a text: blanks skipped, optional sign, digits with an optional decimal point
// and exponent; reading stops at the first character that cannot continue it. No number reads 0.
double LeadingNumber(std::string_view text);
// Nearest whole number, a half to the even neighbour.
double RoundHalfEven(double value);
// Shortest general form: 18, 2.5, 0.1, 1E+20 style for huge values.
std::string ShortestGeneral(double value);
// Upper case in Windows-1252, the system's 8-bit code page: "a".."z" and the accented small
// letters ("\xe9" e acute becomes "\xc9"); other bytes, and letters without a capital in the code
// page (sharp s, micro sign), unchanged.
char UpperCaseChar(char c);
std::string UpperCase(std::string_view text);
// UpperCaseChar of every byte, as a table for scans.
const std::array<char, 256>& UpperCaseTable();
// The texts are the same but for the case of their letters (by UpperCaseChar).
bool EqualNoCase(std::string_view a, std::string_view b);
// Spaces (only spaces) removed at both ends.
std::string Trim(std::string_view text);
// Windows-1252 to UTF-8, for display.
std::string Cp1252ToUtf8(std::string_view text);
// UTF-8 to Windows-1252 without loss: false, *out undefined, when the text is not UTF-8 or holds
// a character that Windows-1252 cannot hold.
bool Utf8ToCp1252Exact(std::string_view text, std::string* out);
// True when the text is well-formed UTF-8 (no surrogates, nothing beyond U+10FFFF).
bool IsUtf8(std::string_view text);
// True when a byte of the text is 0x80 or above (not ASCII).
bool HasHighByte(std::string_view text);

}  // namespace platform
