#include "startup/ArgumentText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace torvane::startup {
namespace {

struct JoinCase {
  std::vector<const char*> argv;
  std::string expected;
};

class ArgumentTextJoin : public testing::TestWithParam<JoinCase> {};

TEST_P(ArgumentTextJoin, JoinsEverythingAfterTheProgramNameWithOneBlank) {
  const auto& argv = GetParam().argv;
  EXPECT_EQ(ArgumentText(static_cast<int>(argv.size()), argv.data()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, ArgumentTextJoin,
    testing::Values(JoinCase{{"torvane-copia"}, ""},
                    JoinCase{{"torvane-copia", "EJECUCIONAUTOMATICA"}, "EJECUCIONAUTOMATICA"},
                    JoinCase{{"torvane-copia", "EJECUCIONAUTOMATICA", "otro"},
                             "EJECUCIONAUTOMATICA otro"},
                    JoinCase{{"torvane-copia", "EJECUCIONAUTOMATICA "}, "EJECUCIONAUTOMATICA "},
                    JoinCase{{"torvane-copia", "", "x"}, " x"}));

struct WordCase {
  std::string argumentText;
  bool unattended;
};

class UnattendedWord : public testing::TestWithParam<WordCase> {};

TEST_P(UnattendedWord, IsTheWholeTextInAnyLetterCase) {
  EXPECT_EQ(IsEjecucionAutomatica(GetParam().argumentText), GetParam().unattended);
}

INSTANTIATE_TEST_SUITE_P(Texts, UnattendedWord,
                         testing::Values(WordCase{"EJECUCIONAUTOMATICA", true},
                                         WordCase{"ejecucionautomatica", true},
                                         WordCase{"EjecucionAutomatica", true}, WordCase{"", false},
                                         WordCase{"EJECUCIONAUTOMATICA otro", false},
                                         WordCase{"\"EJECUCIONAUTOMATICA\"", false},
                                         WordCase{" EJECUCIONAUTOMATICA", false},
                                         WordCase{"EJECUCIONAUTOMATICA ", false},
                                         WordCase{"EJECUCIÓNAUTOMATICA", false},
                                         WordCase{"EJECUCION", false}));

}  // namespace
}  // namespace torvane::startup
