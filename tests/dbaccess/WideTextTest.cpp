/*
 * Checks the conversions between UTF-8 and UTF-16: well-formed text survives the round trip, and
 * malformed text yields U+FFFD instead of an error.
 */
#include "dbaccess/WideText.h"

#include <gtest/gtest.h>

namespace torvane::dbaccess {
namespace {

class RoundTripTest : public ::testing::TestWithParam<std::string> {};

TEST_P(RoundTripTest, Utf8SurvivesTheWayThroughUtf16) {
  EXPECT_EQ(ToUtf8(ToUtf16(GetParam())), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Texts, RoundTripTest,
                         ::testing::Values("", "Copia de base de datos exitosa", "Año ñandú",
                                           "€ 100", "\xF0\x9F\x92\xBE disquete"));

TEST(WideTextTest, CharactersBeyondTheBasicPlaneBecomeSurrogatePairs) {
  EXPECT_EQ(ToUtf16("\xF0\x9F\x92\xBE"), u"\U0001F4BE");
  EXPECT_EQ(ToUtf16("\xC3\xB1"), u"\u00F1");
}

TEST(WideTextTest, MalformedInputBecomesReplacementCharacters) {
  // The literal is split because a hex escape would take the "b" as a further digit.
  EXPECT_EQ(ToUtf16("a\xFF"
                    "b"),
            u"a\uFFFDb");
  EXPECT_EQ(ToUtf16("\xC3"), u"\uFFFD");
  // Both bytes of this overlong form together give one replacement character.
  EXPECT_EQ(ToUtf16("\xC0\xAF"), u"\uFFFD");
  EXPECT_EQ(ToUtf8(u"x\xD800y"), "x\xEF\xBF\xBDy");
}

}  // namespace
}  // namespace torvane::dbaccess
