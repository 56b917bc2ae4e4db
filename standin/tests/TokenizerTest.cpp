/*
 * Checks how TokenizeTsql cuts T-SQL text into tokens, mostly through tables of short inputs. One
 * table gives the kind and unquoted value of a chosen token together with the total count, so a
 * stray or missing token fails too. Another holds input that ends inside a quote or comment and
 * must throw TsqlSyntaxError.
 */
#include <gtest/gtest.h>

#include "standin/TsqlTokenizer.h"

namespace torvane::standin {
namespace {

struct TokenCase {
  const char* sql;
  TsqlTokenKind kind;
  const char* value;  // of the token at `index`
  std::size_t index;
  std::size_t count;  // tokens in all
};

class TokenizerCases : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenizerCases, FindsTheTokenAndItsValue) {
  const auto& c = GetParam();
  const auto tokens = TokenizeTsql(c.sql);
  // Stops here on a wrong count, since the index below could otherwise lie past the end.
  ASSERT_EQ(tokens.size(), c.count) << c.sql;
  EXPECT_EQ(tokens[c.index].kind, c.kind) << c.sql;
  EXPECT_EQ(tokens[c.index].value, c.value) << c.sql;
}

// A doubled closing delimiter stands for one character, so [Torvane]]2k] yields Torvane]2k, while
// a backslash is ordinary text. Comments nest and produce no token.
INSTANTIATE_TEST_SUITE_P(
    Quoting, TokenizerCases,
    ::testing::Values(
        TokenCase{"[Torvane]]2k]", TsqlTokenKind::DelimitedIdentifier, "Torvane]2k", 0, 1},
        TokenCase{"[a b;c--d]", TsqlTokenKind::DelimitedIdentifier, "a b;c--d", 0, 1},
        TokenCase{"\"say \"\"hi\"\"\"", TsqlTokenKind::DelimitedIdentifier, "say \"hi\"", 0, 1},
        TokenCase{"'D:\\Copias''s\\'", TsqlTokenKind::String, "D:\\Copias's\\", 0, 1},
        TokenCase{"N'/tmp/x''y'", TsqlTokenKind::NationalString, "/tmp/x'y", 0, 1},
        TokenCase{"n''", TsqlTokenKind::NationalString, "", 0, 1},
        TokenCase{"'it''s -- no comment /* here */'", TsqlTokenKind::String,
                  "it's -- no comment /* here */", 0, 1},
        TokenCase{"Nombre", TsqlTokenKind::Word, "Nombre", 0, 1},
        TokenCase{"x -- to the end\n;", TsqlTokenKind::Symbol, ";", 1, 2},
        TokenCase{"/* outer /* inner */ still */ sp_databases", TsqlTokenKind::Word, "sp_databases",
                  0, 1},
        TokenCase{"@@VERSION", TsqlTokenKind::Variable, "@@VERSION", 0, 1},
        TokenCase{"STATS=10", TsqlTokenKind::Number, "10", 2, 3},
        TokenCase{"a>=b", TsqlTokenKind::Symbol, ">=", 1, 3},
        TokenCase{"Base_Año", TsqlTokenKind::Word, "Base_Año", 0, 1}));

struct ErrorCase {
  const char* sql;
  int number;
  const char* message;
};

class TokenizerErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(TokenizerErrors, ReportsSqlServersError) {
  const auto& c = GetParam();
  try {
    TokenizeTsql(c.sql);
    FAIL() << "no error for " << c.sql;
  } catch (const TsqlSyntaxError& e) {
    EXPECT_EQ(e.number(), c.number);
    EXPECT_STREQ(e.what(), c.message);
  }
}

// Error 105 quotes the raw text after the opening mark, with doubled quotes left doubled. In the
// last case the inner comment uses up the only end mark, so the outer one stays open.
INSTANTIATE_TEST_SUITE_P(
    Unclosed, TokenizerErrors,
    ::testing::Values(
        ErrorCase{"BACKUP DATABASE x TO DISK = 'abc", 105,
                  "Unclosed quotation mark after the character string 'abc'."},
        ErrorCase{"'it''s", 105, "Unclosed quotation mark after the character string 'it''s'."},
        ErrorCase{"[name", 105, "Unclosed quotation mark after the character string 'name'."},
        ErrorCase{"x /* a /* b */", 113, "Missing end comment mark '*/'."}));

TEST(TsqlTokenizer, RecordsWhereEachTokenStarts) {
  const auto tokens = TokenizeTsql("  EXEC\n\t[sp]");
  ASSERT_EQ(tokens.size(), 2u);
  // Two spaces put EXEC at 2; it ends before 6, and the newline and tab put the bracket at 8.
  EXPECT_EQ(tokens[0].offset, 2u);
  EXPECT_EQ(tokens[1].offset, 8u);
  EXPECT_EQ(tokens[1].text, "[sp]");
  EXPECT_TRUE(tokens[0].IsKeyword("exec"));
}

}  // namespace
}  // namespace torvane::standin
