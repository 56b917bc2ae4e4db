/*
 * Checks how a number written in a user's notation is read, given that user's decimal and
 * thousands separators. Each case pairs a text and a locale with the expected value, or with
 * nullopt where the whole text must be refused.
 */
#include "settings/NumberLocale.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace torvane::settings {
namespace {

const NumberLocale kEnglish{U'.', U','};
const NumberLocale kSpanish{U',', U'.'};
// U+202F takes three bytes in UTF-8, so a separator has to be matched as a character, not as a
// byte.
const NumberLocale kFrench{U',', U'\u202F'};
// U'\0' means that no character groups digits: "1,234" is refused here, while kEnglish reads 1234.
const NumberLocale kNoGrouping{U'.', U'\0'};

struct Case {
  std::string text;
  NumberLocale locale;
  std::optional<double> expected;
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
  return out << '"' << c.text << "\" (decimal U+" << std::hex
             << static_cast<unsigned>(c.locale.decimalSeparator) << ')';
}

class ParseLocaleNumberTest : public ::testing::TestWithParam<Case> {};

TEST_P(ParseLocaleNumberTest, ReadsTheUsersNotation) {
  const Case& c = GetParam();
  EXPECT_EQ(ParseLocaleNumber(c.text, c.locale), c.expected);
}

// Group lengths are not checked, hence "2,5" as 25, but a thousands separator must stand between
// digits: ",5", "5," and "1,,2" are refused. A value too small for a double reads as 0 (1e-400),
// one too large is refused (1e400).
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseLocaleNumberTest,
    ::testing::Values(Case{"42", kEnglish, 42}, Case{"007", kEnglish, 7},
                      Case{"  -12  ", kEnglish, -12}, Case{"\t+3\r\n", kEnglish, 3},
                      Case{"2.5", kEnglish, 2.5}, Case{"2,5", kSpanish, 2.5},
                      Case{"1,234", kEnglish, 1234}, Case{"1.234", kSpanish, 1234},
                      Case{"1.234.567,5", kSpanish, 1234567.5},
                      Case{"1\u202F234,5", kFrench, 1234.5}, Case{".5", kEnglish, 0.5},
                      Case{"5.", kEnglish, 5}, Case{"1e3", kEnglish, 1000},
                      Case{"2,5E-1", kSpanish, 0.25}, Case{"1e-400", kEnglish, 0},
                      Case{"1,234", kNoGrouping, std::nullopt}, Case{"", kEnglish, std::nullopt},
                      Case{"   ", kEnglish, std::nullopt}, Case{".", kEnglish, std::nullopt},
                      Case{"-", kEnglish, std::nullopt}, Case{"1e", kEnglish, std::nullopt},
                      Case{"e5", kEnglish, std::nullopt}, Case{",5", kEnglish, std::nullopt},
                      Case{"5,", kEnglish, std::nullopt}, Case{"1,,2", kEnglish, std::nullopt},
                      Case{"1 2", kEnglish, std::nullopt}, Case{"2,5", kEnglish, 25},
                      Case{"1.2.3", kEnglish, std::nullopt}, Case{"--1", kEnglish, std::nullopt},
                      Case{"0x10", kEnglish, std::nullopt}, Case{"12abc", kEnglish, std::nullopt},
                      Case{"1e400", kEnglish, std::nullopt},
                      Case{"\xff"
                           "1",
                           kEnglish, std::nullopt},
                      // "0" in an overlong two-byte form is no digit: "1" and it are no 10.
                      Case{"1\xC0\xB0", kEnglish, std::nullopt}));

}  // namespace
}  // namespace torvane::settings
