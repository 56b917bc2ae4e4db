#include "settings/NumberLocale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "TempFolder.h"

namespace torvane::settings {
namespace {

const NumberLocale kEnglish{U'.', U','};
const NumberLocale kSpanish{U',', U'.'};
const NumberLocale kFrench{U',', U'\u202F'};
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
                           kEnglish, std::nullopt}));

struct UserLocale {
  std::string name;  // a locale source of /usr/share/i18n/locales, or "C"
  char32_t decimal;
  char32_t thousands;
};

std::ostream& operator<<(std::ostream& out, const UserLocale& l) {
  return out << l.name;
}

class FromUserTest : public ::testing::TestWithParam<UserLocale> {};

// The separators come from the environment's LC_NUMERIC, compiled here with localedef into a
// folder of the test's own so that the test needs no locale installed on the machine.
TEST_P(FromUserTest, TakesTheSeparatorsOfTheEnvironmentsLocale) {
  const UserLocale& l = GetParam();
  const testing::TempFolder folder;
  std::string name = l.name;
  if (name != "C") {
    if (!std::filesystem::exists("/usr/share/i18n/locales/" + name)) {
      GTEST_SKIP() << "no locale source for " << name;
    }
    name += ".UTF-8";
    const std::string command =
        "localedef -i " + l.name + " -f UTF-8 " + (folder / name).string() + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef could not build " << name;
    ::setenv("LOCPATH", folder.path().c_str(), 1);
  }
  ::setenv("LC_ALL", name.c_str(), 1);

  const NumberLocale locale = NumberLocale::FromUser();
  EXPECT_EQ(locale.decimalSeparator, l.decimal);
  EXPECT_EQ(locale.thousandsSeparator, l.thousands);
}

INSTANTIATE_TEST_SUITE_P(Locales, FromUserTest,
                         ::testing::Values(UserLocale{"C", U'.', U'\0'},
                                           UserLocale{"es_ES", U',', U'.'}),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace torvane::settings
