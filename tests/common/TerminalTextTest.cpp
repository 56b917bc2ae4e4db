/*
 * Pins how message text is made harmless for a terminal and laid out for standard error, with and
 * without journal priorities.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/StandardError.h"

namespace torvane {
namespace {

TEST(TerminalTextTest, OnlyTheReportsOwnLineBreaksBreakLines) {
  // "\r\n" becomes a real line break, while a lone "\n" or "\r" is spelled out, so "torvane-copia:
  // falsa" cannot pass for a line of its own.
  EXPECT_EQ(EscapedForTerminal("Se obtuvo el siguiente error: \r\nfalla\ntorvane-copia: falsa"
                               "\r (5)\r\nFreeTDS"),
            "Se obtuvo el siguiente error: \nfalla\\x0Atorvane-copia: falsa\\x0D (5)\nFreeTDS");
}

TEST(TerminalTextTest, EscapesBellsEscapeSequencesAndC1Controls) {
  // The literal is split because "31" would otherwise be read as more hex digits of "\x9B".
  EXPECT_EQ(EscapedForTerminal("a\a\x1B[2J\tb\x7F\xC2\x9B"
                               "31m"),
            "a\\x07\\x1B[2J\\x09b\\x7F\\u009B31m");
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
