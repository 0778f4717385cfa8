#include "framework/platform/text.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(LeadingNumberTest, ReadsTheNumberAtTheStartOfAText) {
  struct Case {
    std::string text;
    double expected;
  };
  const Case cases[] = {
      {"42", 42},
      {"  -3.5x", -3.5},
      {"+7", 7},
      {"\t12", 12},
      {"3.25 kg", 3.25},
      {".5", 0.5},
      {"5.", 5},
      {"-.25", -0.25},
      {"1e3", 1000},
      {"1E-2", 0.01},
      {"2.5e+1 rest", 25},
      {"1e", 1},  // an exponent without digits is not part of the number
      {"1e+", 1},
      {"7e-x", 7},
      {"12abc", 12},
      {"1.2.3", 1.2},
      {"1 2", 1},  // a blank ends the number
      {"", 0},
      {"   ", 0},
      {".", 0},
      {"-", 0},
      {"+.", 0},
      {"abc", 0},
      {"x12", 0},
      {"0x1A", 0},  // decimal only: no hexadecimal
      {"inf", 0},
      {"nan", 0},
      {"- 5", 0},
      {"007", 7},
      {"1e-400", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.expected) << c.text;
}

TEST(LeadingNumberTest, HugeNumbersReadAsInfinity) {
  EXPECT_EQ(LeadingNumber("1e999"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(LeadingNumber("-1e999"), -std::numeric_limits<double>::infinity());
}

TEST(LeadingNumberTest, NulBytesAndLongDigitRunsAreHandled) {
  EXPECT_EQ(LeadingNumber(std::string("12\0"
                                      "34",
                                      5)),
            12);
  EXPECT_EQ(LeadingNumber(std::string(1, '\0') + "5"), 0);
  EXPECT_EQ(LeadingNumber("1" + std::string(400, '0')), std::numeric_limits<double>::infinity());
  EXPECT_EQ(LeadingNumber("0." + std::string(100000, '0') + "1"), 0);
  EXPECT_EQ(LeadingNumber("0." + std::string(100000, '0') + "1e100001"), 1);
  EXPECT_EQ(LeadingNumber(std::string(100000, '0') + "5"), 5);
  // Exponents too long for a double: far below or far above any number.
  EXPECT_EQ(LeadingNumber("9e-5" + std::string(400, '2')), 0);
  EXPECT_EQ(LeadingNumber("-9e-5" + std::string(400, '2')), 0);
  EXPECT_EQ(LeadingNumber("0.001e+5" + std::string(400, '2')),
            std::numeric_limits<double>::infinity());
  EXPECT_EQ(LeadingNumber("0.001e5" + std::string(400, '2') + "x"),
            std::numeric_limits<double>::infinity());
}

TEST(RoundHalfEvenTest, HalvesGoToTheEvenNeighbour) {
  struct Case {
    double value;
    double expected;
  };
  const Case cases[] = {
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {3.5, 4},
      {-0.5, -0},
      {-1.5, -2},
      {-2.5, -2},
      {2.4, 2},
      {2.6, 3},
      {-2.6, -3},
      {7, 7},
      {0, 0},
      {1e15 + 0.5, 1e15},
      {0.49999999999999994, 0},  // just below a half must not round up
  };
  for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.expected) << c.value;
}

TEST(ShortestGeneralTest, WritesTheShortestTextThatReadsBack) {
  struct Case {
    double value;
    std::string expected;
  };
  const Case cases[] = {
      {18, "18"},
      {12 * 1.5, "18"},
      {2.5, "2.5"},
      {0.1, "0.1"},
      {-3, "-3"},
      {0, "0"},
      {-0.0, "0"},
      {1e20, "1E+20"},
      {1.5e-7, "1.5E-07"},
      {123456789012345, "123456789012345"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3, "0.3333333333333333"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortestGeneral(c.value), c.expected) << c.value;
}

TEST(ShortestGeneralTest, TextReadsBackAsTheSameNumber) {
  const double values[] = {1.0 / 3, 2.0 / 3, 1e-300, 123.456, 9007199254740993.0, 0.7};
  for (double value : values) EXPECT_EQ(LeadingNumber(ShortestGeneral(value)), value) << value;
}

TEST(ShortestGeneralTest, RandomDoublesReadBackExactly) {
  std::mt19937_64 random(20261212);
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    std::string text = ShortestGeneral(value);
    ASSERT_LE(text.size(), 24u) << text;
    ASSERT_EQ(LeadingNumber(text), value == 0 ? 0 : value) << text;
  }
}

TEST(TextTest, UpperCaseFollowsTheCodePage) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"End turn 12!", "END TURN 12!"},
      {"\xe9t\xe9", "\xc9T\xc9"},                // ete with acute accents
      {"\xe0\xfe\xf7", "\xc0\xde\xf7"},          // a grave, thorn; the division sign stays
      {"\x9a\x9c\x9e\xff", "\x8a\x8c\x8e\x9f"},  // s caron, oe, z caron, y diaeresis
      {"\xdf\xb5\xc9\x80", "\xdf\xb5\xc9\x80"},  // sharp s, micro: no capital; capitals stay
      {std::string("a\0b", 3), std::string("A\0B", 3)},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(UpperCase(c.text), c.expected) << c.text;
}

TEST(TextTest, UpperCaseLeavesNoSmallLetter) {
  // Every byte's capital is its own capital, and no byte becomes a small ASCII letter.
  for (int byte = 0; byte < 256; ++byte) {
    char upper = UpperCaseChar(static_cast<char>(byte));
    EXPECT_EQ(UpperCaseChar(upper), upper) << byte;
    EXPECT_FALSE(upper >= 'a' && upper <= 'z') << byte;
  }
}

TEST(TextTest, TrimRemovesSpacesOnly) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"  key  ", "key"}, {"a b", "a b"}, {"\tx\t", "\tx\t"},
      {"   ", ""},        {"", ""},       {" x\r", "x\r"},
  };
  for (const Case& c : cases) EXPECT_EQ(Trim(c.text), c.expected) << c.text;
}

TEST(Cp1252Test, ConvertsToUtf8) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"Vorrik", "Vorrik"},
      {"\x80", "\xe2\x82\xac"},  // euro sign
      {"\xe9", "\xc3\xa9"},      // e acute
      {"\x93hi\x94", "\xe2\x80\x9chi\xe2\x80\x9d"},
      {"\x81", "\xc2\x81"},  // undefined byte: the C1 control of the same value
      {"\xff", "\xc3\xbf"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp1252ToUtf8(c.text), c.expected);
}

TEST(Cp1252Test, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  std::string back;
  ASSERT_TRUE(Utf8ToCp1252Exact(Cp1252ToUtf8(all), &back));
  EXPECT_EQ(back, all);
}

TEST(Cp1252Test, AnExactConversionRefusesWhatTheCodePageCannotHold) {
  struct Case {
    std::string utf8;
    bool converts;
    std::string expected;
  };
  const Case cases[] = {
      {"Caf\xc3\xa9", true, "Caf\xe9"},
      {"\xe2\x82\xac 5", true, "\x80 5"},
      {"?", true, "?"},
      {"", true, ""},
      {"a\xe4\xb8\xad"
       "b",
       false, ""},                      // a CJK character
      {"\xf0\x9f\x98\x80", false, ""},  // an emoji
      {"Caf\xe9", false, ""},           // Windows-1252 bytes are not UTF-8
      {"\xc0\x80", false, ""},          // overlong
      {"\xc3", false, ""},              // cut sequence
      {"a\x80z", false, ""},            // stray continuation byte
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(Utf8ToCp1252Exact(c.utf8, &out), c.converts) << c.utf8;
    if (c.converts) {
      EXPECT_EQ(out, c.expected) << c.utf8;
    }
  }
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  std::string back;
  EXPECT_TRUE(Utf8ToCp1252Exact(Cp1252ToUtf8(all), &back));
  EXPECT_EQ(back, all);
}

// Well-formed UTF-8 is any character, not only those Windows-1252 holds; a computer's ID must be
// one to name a broker topic.
TEST(TextTest, IsUtf8AcceptsAnyCharacterAndRefusesMalformedSequences) {
  struct Case {
    const char* text;
    bool utf8;
  };
  const Case cases[] = {
      {"", true},
      {"PC1", true},
      {"Caf\xc3\xa9", true},
      {"\xf0\x9f\x98\x80", true},   // an emoji
      {"Caf\xe9", false},           // a Windows-1252 byte
      {"\xc0\x80", false},          // overlong
      {"\xc3", false},              // cut sequence
      {"\xed\xa0\x80", false},      // a surrogate
      {"\xf4\x90\x80\x80", false},  // beyond U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(IsUtf8(c.text), c.utf8) << c.text;
}

}  // namespace
}  // namespace platform
