/*
 * Pins what the program sends to standard error: EscapedForTerminal turns control characters and
 * direction changes into visible escapes, and StandardErrorText adds the program's name, the
 * optional journal priority and the closing line break. Each expectation compares a whole result,
 * so a change in the form of one escape fails here.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/StandardError.h"

namespace torvane {
namespace {

TEST(TerminalTextTest, OnlyTheReportsOwnLineBreaksBreakLines) {
  EXPECT_EQ(EscapedForTerminal("Se obtuvo el siguiente error: \r\nfalla\ntorvane-copia: falsa"
                               "\r (5)\r\nFreeTDS"),
            "Se obtuvo el siguiente error: \nfalla\\x0Atorvane-copia: falsa\\x0D (5)\nFreeTDS");
}

TEST(TerminalTextTest, EscapesBellsEscapeSequencesAndC1Controls) {
  EXPECT_EQ(EscapedForTerminal("a\a\x1B[2J\tb\x7F\xC2\x9B"
                               "31m"),
            "a\\x07\\x1B[2J\\x09b\\x7F\\u009B31m");
}

TEST(TerminalTextTest, WritesOutCharactersThatChangeHowTheTextAroundThemShows) {
  // A right-to-left override that would show "exe.txt" as "txt.exe", isolates, the line and
  // paragraph separators, the byte order mark, a zero-width space, a soft hyphen and a tag.
  EXPECT_EQ(EscapedForTerminal("a\u202Eexe.txt\u2066b\u2067c\u2068d\u2069e\u2028f\u2029g"
                               "\uFEFFh\u200Bi\u00ADj\U000E0041k"),
            "a\\u202Eexe.txt\\u2066b\\u2067c\\u2068d\\u2069e\\u2028f\\u2029g\\uFEFFh"
            "\\u200Bi\\u00ADj\\U000E0041k");
}

TEST(TerminalTextTest, PassesBytesThatAreNotUtf8) {
  // E9 stands alone and E2 80 lacks its third byte.
  EXPECT_EQ(EscapedForTerminal("caf\xE9 \xE2\x80"), "caf\xE9 \xE2\x80");
}

TEST(TerminalTextTest, LeavesPrintableTextAlone) {
  const std::string text = "Copia de base de datos exitosa: D:\\Copias\\ año ñ € \xC2\xA0 fin";
  EXPECT_EQ(EscapedForTerminal(text), text);
}

TEST(TerminalTextTest, EveryJournalLineCarriesThePriority) {
  EXPECT_EQ(StandardErrorText("t", "uno\r\ndos\x1B", MessageIcon::Error, true),
            "<3>t: uno\n<3>dos\\x1B\n");
  EXPECT_EQ(StandardErrorText("t", "uno\ndos", MessageIcon::Error, false), "t: uno\\x0Ados\n");
}

}  // namespace
}  // namespace torvane
