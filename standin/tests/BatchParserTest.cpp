/*
 * Checks ParseBatch on its own, with no server or file involved: text goes in, and the tests look
 * at which variant alternative comes out, at its fields, or at the error thrown. Three
 * parameterized suites run tables of spellings, backup forms and syntax errors through one body
 * each, so a new case is usually one more table row. The plain tests cover procedure names,
 * options, SELECT conditions and how a batch is split.
 */
#include <gtest/gtest.h>

#include "standin/TsqlBatch.h"
#include "standin/TsqlTokenizer.h"

namespace torvane::standin {
namespace {

class SpDatabasesSpellings : public ::testing::TestWithParam<const char*> {};

TEST_P(SpDatabasesSpellings, CallSpDatabases) {
  // The query is repeated in each failure message because the test name carries just an index.
  const auto statements = ParseBatch(GetParam());
  // An ASSERT, so that a wrong count stops the test before statements[0] is read.
  ASSERT_EQ(statements.size(), 1u) << GetParam();
  EXPECT_TRUE(std::holds_alternative<SpDatabasesCall>(statements[0])) << GetParam();
}

// Between them the rows cover letter case, surrounding blanks, EXEC and EXECUTE, one to three name
// parts, an omitted schema, delimited names, both comment forms, repeated semicolons and a
// return-status variable.
INSTANTIATE_TEST_SUITE_P(Spellings, SpDatabasesSpellings,
                         ::testing::Values("sp_databases", "SP_DATABASES", "  sp_databases ;",
                                           "EXEC sp_databases", "execute Sp_Databases;",
                                           "exec dbo.sp_databases", "EXEC master..sp_databases",
                                           "EXEC [master].[sys].[sp_databases]",
                                           "-- list\nEXEC /* all */ sp_databases;;",
                                           "EXEC @rc = sp_databases"));

TEST(ParseBatch, OtherProceduresAreNamedAsSqlServerNamesThem) {
  const auto statements = ParseBatch("EXEC dbo.[sp_who]");
  ASSERT_EQ(statements.size(), 1u);
  // The brackets are gone from the name but the dot stays. std::get throws if the statement is of
  // another type, which also fails the test.
  EXPECT_EQ(std::get<ProcedureCall>(statements[0]).name, "dbo.sp_who");
  // Called without EXEC, which works because it opens the batch; the argument 'x' leaves no trace
  // in the name.
  EXPECT_EQ(std::get<ProcedureCall>(ParseBatch("sp_helpdb 'x'")[0]).name, "sp_helpdb");
}

// One BACKUP text and the fields expected from it, with path and database given after their
// quoting is undone.
struct BackupCase {
  const char* sql;
  const char* database;
  const char* path;
  bool overwrite;
};

class BackupStatements : public ::testing::TestWithParam<BackupCase> {};

TEST_P(BackupStatements, NameTheDatabaseAndPath) {
  const auto& c = GetParam();
  const auto statements = ParseBatch(c.sql);
  ASSERT_EQ(statements.size(), 1u) << c.sql;
  const auto& backup = std::get<BackupDatabase>(statements[0]);
  EXPECT_EQ(backup.database, c.database);
  EXPECT_EQ(backup.path, c.path);
  EXPECT_EQ(backup.overwrite, c.overwrite);
}

// The second row unescapes both kinds of quoting: "]]" becomes "]" and "''" becomes "'". The rows
// with two options fix the precedence: NOINIT cancels an earlier INIT but not FORMAT. The last row
// puts comments and a line break between the words.
INSTANTIATE_TEST_SUITE_P(
    Forms, BackupStatements,
    ::testing::Values(
        BackupCase{"BACKUP DATABASE [Torvane2k] TO DISK = 'D:\\Copias\\KOTA.bak'", "Torvane2k",
                   "D:\\Copias\\KOTA.bak", false},
        BackupCase{"backup database [a]]b] to disk=N'/tmp/o''k/x.bak';", "a]b", "/tmp/o'k/x.bak",
                   false},
        BackupCase{"BACKUP DATABASE Torvane2k TO DISK = 'x.bak' WITH INIT", "Torvane2k", "x.bak",
                   true},
        BackupCase{"BACKUP DATABASE t TO DISK = 'x' WITH NOINIT, STATS = 10, NAME = N'n'", "t", "x",
                   false},
        BackupCase{"BACKUP DATABASE t TO DISK = 'x' WITH FORMAT, NOINIT", "t", "x", true},
        BackupCase{"BACKUP DATABASE t TO DISK = 'x' WITH INIT, NOINIT", "t", "x", false},
        BackupCase{"BACKUP /* full */ DATABASE \"t\" -- c\n TO DISK = 'x'", "t", "x", false}));

struct SyntaxCase {
  const char* sql;
  const char* message;
};

class SyntaxErrors : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(SyntaxErrors, AreError102NamingTheToken) {
  const auto& c = GetParam();
  try {
    ParseBatch(c.sql);
    // Reached only when nothing was thrown. An exception of another type is not caught here, and
    // GoogleTest reports it as a failure.
    FAIL() << "no error for " << c.sql;
  } catch (const TsqlSyntaxError& e) {
    EXPECT_EQ(e.number(), 102);
    EXPECT_STREQ(e.what(), c.message);
  }
}

// When the text simply stops, the error names the last token, as for "BACKUP DATABASE" and "WITH
// FILE"; otherwise it names the first token that does not fit. The row with two sp_databases calls
// fails at the second because a call without EXEC is allowed only at the start.
INSTANTIATE_TEST_SUITE_P(
    Errors, SyntaxErrors,
    ::testing::Values(
        SyntaxCase{"BACKUP DATABASE", "Incorrect syntax near 'DATABASE'."},
        SyntaxCase{"BACKUP DATABASE x TO DISK 'y'", "Incorrect syntax near ''y''."},
        SyntaxCase{"BACKUP DATABASE x TO DISK = 'y' WITH BOGUS", "Incorrect syntax near 'BOGUS'."},
        SyntaxCase{"BACKUP DATABASE x TO DISK = 'y' z", "Incorrect syntax near 'z'."},
        SyntaxCase{"BACKUP DATABASE x TO DISK = 'y', DISK = 'z'", "Incorrect syntax near ','."},
        SyntaxCase{"sp_databases; sp_databases", "Incorrect syntax near 'sp_databases'."},
        SyntaxCase{"= 1", "Incorrect syntax near '='."},
        SyntaxCase{"SELECT @@VERSION", "Incorrect syntax near '@@VERSION'."},
        SyntaxCase{"RESTORE DATABASE t FROM DISK = 'x'", "Incorrect syntax near 'DATABASE'."},
        SyntaxCase{"RESTORE VERIFYONLY FROM DISK = 'x' WITH FILE", "Incorrect syntax near 'FILE'."},
        SyntaxCase{"SELECT a FROM t WHERE b > 1", "Incorrect syntax near '>'."}));

TEST(ParseBatch, ReadsTheOptionsOfBackupAndRestoreThatChangeTheirResult) {
  // Copied by value, since the vector that ParseBatch returns is gone at the end of this statement
  // and a reference into it would dangle.
  const auto backup = std::get<BackupDatabase>(
      ParseBatch("BACKUP DATABASE t TO DISK = N'x' WITH CHECKSUM, STATS = 25").at(0));
  EXPECT_TRUE(backup.checksum);
  EXPECT_EQ(backup.statsPercent, 25);
  EXPECT_EQ(std::get<BackupDatabase>(ParseBatch("BACKUP DATABASE t TO DISK = 'x' WITH STATS").at(0))
                .statsPercent,
            10);
  const auto plain = std::get<BackupDatabase>(ParseBatch("BACKUP DATABASE t TO DISK = 'x'").at(0));
  EXPECT_FALSE(plain.checksum);
  // No STATS at all leaves the field empty, unlike STATS without a number, which gives 10.
  EXPECT_FALSE(plain.statsPercent.has_value());

  const auto verify = std::get<RestoreFromDisk>(
      ParseBatch("RESTORE VERIFYONLY FROM DISK = N'x' WITH FILE = 2, CHECKSUM").at(0));
  EXPECT_EQ(verify.kind, RestoreKind::VerifyOnly);
  EXPECT_EQ(verify.path, "x");
  // Comparing an optional with a plain value is false when it is empty, so this also proves that
  // the option was read.
  EXPECT_EQ(verify.file, 2);
  EXPECT_EQ(verify.checksum, true);
  const auto headers =
      std::get<RestoreFromDisk>(ParseBatch("restore headeronly from disk = 'y'").at(0));
  EXPECT_EQ(headers.kind, RestoreKind::HeaderOnly);
  // Without options both fields stay empty; they do not turn into 0 or false.
  EXPECT_FALSE(headers.file.has_value());
  EXPECT_FALSE(headers.checksum.has_value());
}

// The three conditions use one value of each kind the parser accepts: a string, a DB_ID call and a
// number. Each must land in its own alternative of the variant, and DB_ID keeps the name without
// resolving it.
TEST(ParseBatch, ReadsASelectOfColumnsWithEqualities) {
  const auto select = std::get<SelectColumns>(
      ParseBatch("SELECT percent_complete FROM sys.dm_exec_requests WHERE command = N'BACKUP "
                 "DATABASE' AND database_id = DB_ID(N'Torvane2k') AND session_id = 52")
          .at(0));
  EXPECT_EQ(select.columns, std::vector<std::string>{"percent_complete"});
  EXPECT_EQ(select.object, "sys.dm_exec_requests");
  ASSERT_EQ(select.conditions.size(), 3u);
  EXPECT_EQ(std::get<std::string>(select.conditions[0].value), "BACKUP DATABASE");
  EXPECT_EQ(std::get<DatabaseIdOf>(select.conditions[1].value).name, "Torvane2k");
  EXPECT_EQ(std::get<std::int64_t>(select.conditions[2].value), 52);
}

TEST(ParseBatch, ChecksTheWholeBatchBeforeAnythingRuns) {
  // The first BACKUP is valid, yet the error in the second discards it too.
  EXPECT_THROW(ParseBatch("BACKUP DATABASE t TO DISK = 'x'; BACKUP DATABASE"), TsqlSyntaxError);
  // No semicolon separates the two SETs: the second keyword ends the first statement, which makes
  // two options and one call.
  EXPECT_EQ(ParseBatch("SET TEXTSIZE 4096 SET ANSI_NULLS ON; EXEC sp_databases").size(), 3u);
  // The comment yields no token and the lone ";" is skipped, so an empty result is not an error.
  EXPECT_TRUE(ParseBatch(" -- nothing\n ; ").empty());
}

}  // namespace
}  // namespace torvane::standin
