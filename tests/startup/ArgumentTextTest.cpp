/*
 * Table-driven tests of how the text after the program name is obtained and of when it asks for an
 * unattended run. ArgumentText builds that text from an argv, CommandTail cuts it out of a raw
 * command line, and IsEjecucionAutomatica compares it with a single word. Each function has its
 * own table of inputs and results, and the final test feeds CommandTail into IsEjecucionAutomatica
 * to check the two together.
 */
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

// An empty argument still gets its separating blank, so "" and "x" join to " x". A blank inside an
// argument is kept as well, which later stops the text from matching the word.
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

// Only letter case is ignored. One extra blank, a surrounding quote or an accented Ó in place of O
// makes the text a different one.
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

struct TailCase {
  std::string commandLine;
  std::string tail;
};

class WindowsCommandTail : public testing::TestWithParam<TailCase> {};

TEST_P(WindowsCommandTail, IsWhatFollowsTheProgramNameAsTheSystemParsesIt) {
  EXPECT_EQ(CommandTail(GetParam().commandLine), GetParam().tail);
}

// The run of blanks and tabs after the program name is dropped, but trailing blanks stay. A
// closing quote ends a quoted name even with no blank behind it, and an unclosed quote takes the
// rest of the line into the name, leaving an empty tail.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, WindowsCommandTail,
    testing::Values(
        TailCase{"torvane-copia.exe", ""},
        TailCase{"torvane-copia.exe EJECUCIONAUTOMATICA", "EJECUCIONAUTOMATICA"},
        TailCase{"\"C:\\Program Files\\Torvane\\torvane-copia.exe\" EJECUCIONAUTOMATICA",
                 "EJECUCIONAUTOMATICA"},
        // The quotes that argv would drop stay, so that the quoted word starts interactively.
        TailCase{"torvane-copia.exe \"EJECUCIONAUTOMATICA\"", "\"EJECUCIONAUTOMATICA\""},
        TailCase{"torvane-copia.exe \t EJECUCIONAUTOMATICA  ", "EJECUCIONAUTOMATICA  "},
        TailCase{"\"torvane copia.exe\"EJECUCIONAUTOMATICA", "EJECUCIONAUTOMATICA"},
        TailCase{"\"sin cierre EJECUCIONAUTOMATICA", ""}, TailCase{"", ""}));

TEST(WindowsCommandTail, KeepsAQuotedWordFromBeingTheUnattendedWord) {
  EXPECT_FALSE(IsEjecucionAutomatica(CommandTail("p.exe \"EJECUCIONAUTOMATICA\"")));
  EXPECT_TRUE(IsEjecucionAutomatica(CommandTail("\"C:\\x y\\p.exe\" ejecucionautomatica")));
}

}  // namespace
}  // namespace torvane::startup
