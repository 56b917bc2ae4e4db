#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "TempFolder.h"
#include "settings/NumberLocale.h"

namespace torvane::settings {
namespace {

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
// The locale is loaded in a child process, which keeps the environment it needs (and what the
// C library keeps of a loaded locale) out of this one.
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
  }

  int result[2];
  ASSERT_EQ(::pipe(result), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (l.name != "C") ::setenv("LOCPATH", folder.path().c_str(), 1);
    ::setenv("LC_ALL", name.c_str(), 1);
    const NumberLocale locale = NumberLocale::FromUser();
    const char32_t separators[2] = {locale.decimalSeparator, locale.thousandsSeparator};
    const bool written = ::write(result[1], separators, sizeof separators) == sizeof separators;
    ::_exit(written ? 0 : 1);
  }
  ::close(result[1]);
  char32_t separators[2] = {};
  const ssize_t got = ::read(result[0], separators, sizeof separators);
  ::close(result[0]);
  ::waitpid(pid, nullptr, 0);
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof separators));
  EXPECT_EQ(separators[0], l.decimal);
  EXPECT_EQ(separators[1], l.thousands);
}

INSTANTIATE_TEST_SUITE_P(Locales, FromUserTest,
                         ::testing::Values(UserLocale{"C", U'.', U'\0'},
                                           UserLocale{"es_ES", U',', U'.'}),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace torvane::settings
