/*
 * Checks how the diagnostic records of a failed ODBC call become one Failure with a number, a
 * description and a source. FailureFromDiagnostics picks the record that tells the cause, and
 * SplitMessage shows how the bracketed prefixes, which supply the source, are parted from the
 * text. The later tests pass the password attribute as it stands in the connection string: a
 * message that repeats it is withheld whole, other messages keep their wording. Carriage returns
 * before line feeds are removed.
 */
#include "dbaccess/OdbcFailure.h"

#include <gtest/gtest.h>

#include "dbaccess/AdoErrors.h"

namespace torvane::dbaccess {
namespace {

struct SelectionCase {
  std::string name;
  Diagnostics records;
  std::int32_t number;
  std::string description;
  std::string source;
};

class FailureSelectionTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(FailureSelectionTest, ReportsTheCauseWithItsNumberTextAndSource) {
  const SelectionCase& c = GetParam();
  // The driver name serves as the source when the chosen message has no prefix. The last argument
  // is the password attribute to look for, and it is empty here.
  const Failure failure = FailureFromDiagnostics(c.records, "FreeTDS", {});
  EXPECT_EQ(failure.number(), c.number);
  EXPECT_EQ(failure.description(), c.description);
  EXPECT_EQ(failure.source(), c.source);
}

// Must stay above the two records, which are built from it: constants at namespace scope in one
// file are initialised in the order they are defined.
const std::string kPrefix = "[FreeTDS][SQL Server]";
// Says only that the backup stopped. It is reported when it stands alone or beside mere
// information, and gives way to an actual cause on either side of it.
const DiagnosticRecord kBackupSummary{"42000", 3013,
                                      kPrefix + "BACKUP DATABASE is terminating abnormally."};
// A general record that gives way to a more telling one, whether it comes first or last.
const DiagnosticRecord kCannotConnect{"08001", 0, kPrefix + "Unable to connect to data source"};

// Position alone does not decide. Error 4060 wins over the 18456 before it, because it names the
// database that could not be opened, and SQLSTATE 01000 is information, not a cause. Server errors
// keep their native number, but connection errors with state 08S01 become kErrorUnspecified even
// when they carry one, such as 20009. HYT00 becomes kErrorTimeout although its native number is 0.
// Of two equal connection errors the first is taken. With no records at all, a fixed text and the
// driver name are expected.
INSTANTIATE_TEST_SUITE_P(
    Records, FailureSelectionTest,
    ::testing::Values(
        SelectionCase{"CauseAfterSummary",
                      {kBackupSummary,
                       {"42000", 3201,
                        kPrefix + "Cannot open backup device 'X:\\KOTA.bak'. Operating system "
                                  "error 3."}},
                      3201,
                      "Cannot open backup device 'X:\\KOTA.bak'. Operating system error 3.",
                      "FreeTDS, SQL Server"},
        SelectionCase{"CauseBeforeSummary",
                      {{"08004", 911, kPrefix + "Database 'Nada' does not exist."}, kBackupSummary},
                      911,
                      "Database 'Nada' does not exist.",
                      "FreeTDS, SQL Server"},
        SelectionCase{"SummaryAlone",
                      {kBackupSummary},
                      3013,
                      "BACKUP DATABASE is terminating abnormally.",
                      "FreeTDS, SQL Server"},
        SelectionCase{"InformationIsNoCause",
                      {{"01000", 4035, kPrefix + "Processed 328 pages."}, kBackupSummary},
                      3013,
                      "BACKUP DATABASE is terminating abnormally.",
                      "FreeTDS, SQL Server"},
        SelectionCase{"RefusedLogin",
                      {kCannotConnect, {"28000", 18456, kPrefix + "Login failed for user 'sa'."}},
                      18456,
                      "Login failed for user 'sa'.",
                      "FreeTDS, SQL Server"},
        SelectionCase{"UnknownDatabaseAtLogin",
                      {{"42000", 18456, kPrefix + "Login failed for user 'sa'."},
                       {"42000", 4060,
                        kPrefix + "Cannot open database \"Nada\" requested by the login. The "
                                  "login failed."},
                       kCannotConnect},
                      4060,
                      "Cannot open database \"Nada\" requested by the login. The login failed.",
                      "FreeTDS, SQL Server"},
        SelectionCase{"Unreachable",
                      {{"08S01", 20009,
                        kPrefix + "Unable to connect: Adaptive Server is unavailable or does "
                                  "not exist"},
                       kCannotConnect},
                      kErrorUnspecified,
                      "Unable to connect: Adaptive Server is unavailable or does not exist",
                      "FreeTDS, SQL Server"},
        SelectionCase{"LoginTimeout",
                      {kCannotConnect, {"HYT00", 0, kPrefix + "Timeout expired"}},
                      kErrorTimeout,
                      "Timeout expired",
                      "FreeTDS, SQL Server"},
        SelectionCase{"CutConnection",
                      {{"08S01", 20004, kPrefix + "Read from the server failed"},
                       {"08S01", 0, kPrefix + "Communication link failure"}},
                      kErrorUnspecified,
                      "Read from the server failed",
                      "FreeTDS, SQL Server"},
        SelectionCase{"DriverManager",
                      {{"IM002", 0,
                        "[unixODBC][Driver Manager]Data source name not found and no default "
                        "driver specified"}},
                      kErrorUnspecified,
                      "Data source name not found and no default driver specified",
                      "unixODBC, Driver Manager"},
        SelectionCase{"NoPrefixNamesTheDriver",
                      {{"HY000", 0, "General error"}},
                      kErrorUnspecified,
                      "General error",
                      "FreeTDS"},
        SelectionCase{"MicrosoftsPrefixes",
                      {{"28000", 18456,
                        "[Microsoft][ODBC Driver 18 for SQL Server][SQL Server]Login failed for "
                        "user 'sa'."}},
                      18456,
                      "Login failed for user 'sa'.",
                      "Microsoft, ODBC Driver 18 for SQL Server, SQL Server"},
        SelectionCase{"NoRecords", {}, kErrorUnspecified, kUnspecifiedText, "FreeTDS"}),
    [](const auto& param) { return param.param.name; });

// Only brackets at the very start count as prefixes, and the blank after the last one is dropped.
// A bracket further in, or one that is never closed, stays part of the text.
TEST(SplitMessageTest, SeparatesTheBracketedPrefixesFromTheText) {
  const MessageParts parts = SplitMessage("[Microsoft][ODBC Driver Manager] Driver not capable");
  EXPECT_EQ(parts.components, (std::vector<std::string>{"Microsoft", "ODBC Driver Manager"}));
  EXPECT_EQ(parts.text, "Driver not capable");
  EXPECT_EQ(SplitMessage("Can't [x] here").text, "Can't [x] here");
  EXPECT_EQ(SplitMessage("[unterminated").text, "[unterminated");
}

// The message holds the attribute in its quoted form, with the closing brace doubled, exactly as
// it is passed in. The source shrinks to the driver name as well: nothing from the record is kept,
// not even the "SQL Server" prefix.
TEST(PasswordEchoTest, AMessageThatRepeatsTheConnectionStringIsWithheldWhole) {
  const Diagnostics records{{"08001", 0,
                             "[FreeTDS][SQL Server]Invalid attribute in "
                             "DRIVER={FreeTDS};UID=sa;PWD={p;w}}d};"}};
  const Failure failure = FailureFromDiagnostics(records, "FreeTDS", "PWD={p;w}}d}");
  EXPECT_EQ(failure.description(), kEchoWithheldText);
  EXPECT_EQ(failure.source(), "FreeTDS");
}

// Nothing is blotted out of other texts: that would tell where the password matches them.
struct UnchangedCase {
  const char* name;
  const char* message;
  // The whole attribute with its keyword, not the bare password; an empty string means there is
  // nothing to look for.
  const char* passwordAttribute;
  const char* description;
};

class PasswordEchoUnchangedTest : public ::testing::TestWithParam<UnchangedCase> {};

TEST_P(PasswordEchoUnchangedTest, AnyOtherMessageIsShownAsItCame) {
  const UnchangedCase& c = GetParam();
  const Failure failure =
      FailureFromDiagnostics({{"28000", 18456, c.message}}, "FreeTDS", c.passwordAttribute);
  EXPECT_EQ(failure.description(), c.description);
  EXPECT_EQ(failure.source(), "FreeTDS, SQL Server");
}

// The password "sa" equals the user name in the text and "a" occurs within "sistema", yet neither
// message contains "PWD=sa" or "PWD=a", so both are shown. In the last row the attribute is empty;
// a plain search for an empty string succeeds in any text and would withhold every message.
INSTANTIATE_TEST_SUITE_P(
    Passwords, PasswordEchoUnchangedTest,
    ::testing::Values(
        UnchangedCase{"EqualToTheUserName", "[FreeTDS][SQL Server]Login failed for user 'sa'.",
                      "PWD=sa", "Login failed for user 'sa'."},
        UnchangedCase{"OneLetter", "[FreeTDS][SQL Server]Login failed for user 'sistema'.", "PWD=a",
                      "Login failed for user 'sistema'."},
        UnchangedCase{"Empty", "[FreeTDS][SQL Server]Login failed for user 'sa'. PWD=", "",
                      "Login failed for user 'sa'. PWD="}),
    [](const auto& test) { return std::string(test.param.name); });

// The report's own line breaks are carriage return and line feed; a server's are made plain
// line feeds, which standard error then writes out escaped.
TEST(ServerTextTest, KeepsNoCarriageReturnBeforeALineFeed) {
  const Failure failure = FailureFromDiagnostics(
      {{"42000", 4060, "[FreeTDS][SQL Server]Cannot open\r\ntorvane-copia: fake\r"}}, "FreeTDS",
      "");
  // The pair of carriage return and line feed becomes one line feed, while the carriage return at
  // the end, with no line feed after it, is kept.
  EXPECT_EQ(failure.description(), "Cannot open\ntorvane-copia: fake\r");
}

}  // namespace
}  // namespace torvane::dbaccess
