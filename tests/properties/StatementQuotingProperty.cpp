#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RandomText.h"
#include "backup/BackupStatement.h"
#include "standin/TsqlTokenizer.h"

namespace torvane::properties {
namespace {

using standin::TsqlTokenKind;

// What the server's own tokenizer reads from the statement: the backup of exactly that
// database to exactly that path, and nothing after it.
void ExpectReadsBack(const std::string& database, const std::string& path) {
  const std::string statement = backup::BackupStatement(database, path);
  SCOPED_TRACE("database " + Printable(database) + ", path " + Printable(path));
  std::vector<standin::TsqlToken> tokens;
  try {
    tokens = standin::TokenizeTsql(statement);
  } catch (const standin::TsqlSyntaxError& error) {
    FAIL() << error.what() << " in " << Printable(statement);
  }
  ASSERT_EQ(tokens.size(), 7u) << Printable(statement);
  EXPECT_TRUE(tokens[0].IsKeyword("BACKUP"));
  EXPECT_TRUE(tokens[1].IsKeyword("DATABASE"));
  EXPECT_EQ(tokens[2].kind, TsqlTokenKind::DelimitedIdentifier);
  EXPECT_EQ(tokens[2].value, database);
  EXPECT_TRUE(tokens[3].IsKeyword("TO"));
  EXPECT_TRUE(tokens[4].IsKeyword("DISK"));
  EXPECT_TRUE(tokens[5].IsSymbol("="));
  EXPECT_EQ(tokens[6].kind, TsqlTokenKind::NationalString);
  EXPECT_EQ(tokens[6].value, path);
}

TEST(StatementQuotingProperty, AnyNameAndFolderComeBackUnchanged) {
  RandomText random(7001);
  for (int i = 0; i < kCases && !HasFailure(); ++i) {
    const std::string database = random.Next();
    const std::string folder = random.Next();
    if (database.empty()) continue;
    ExpectReadsBack(database, folder + "KOTA_Torvane_2026_12_18_1530.bak");
  }
}

// The texts that a hand-picked test would try first, so they are never left to chance.
TEST(StatementQuotingProperty, TheUsualSuspectsComeBackUnchanged) {
  for (const std::string& text :
       std::vector<std::string>{"]", "]]", "a]b", "x] TO DISK = N'/tmp/x' --", "'", "''", "O'Brien",
                                "a';DROP--", " blanks ", "Ñandú", "中文", "/*", "*/ x /*",
                                std::string(20000, ']'), std::string(20000, '\'')}) {
    ExpectReadsBack(text, text);
  }
}

}  // namespace
}  // namespace torvane::properties
