/*
 * Fixes the exact connection strings built from a provider, a server, a database and a login, then
 * feeds them to OleDbConnectionString::Parse to show that the same values come back. The first
 * tests cover how a provider's description selects SQLOLEDB and the two forms of the string, with
 * and without a database. The quoting cases compare literal text, while the round trip cares only
 * about the values, so a change to the quoting has to satisfy both.
 */
#include "dbaccess/ConnectionStrings.h"

#include <gtest/gtest.h>

#include "dbaccess/OleDbConnectionString.h"

namespace torvane::dbaccess {
namespace {

struct ProviderCase {
  std::string description;
  std::string providerValue;
};

class ProviderValueTest : public ::testing::TestWithParam<ProviderCase> {};

TEST_P(ProviderValueTest, OnlyTheExactCapitalisationOfSqlServerSelectsSqloledb) {
  EXPECT_EQ(ProviderValue(GetParam().description), GetParam().providerValue);
  // The yes-or-no answer has to agree with the value: a provider counts as SQL Server exactly when
  // ProviderValue is not empty.
  EXPECT_EQ(IsSqlServerProvider(GetParam().description), !GetParam().providerValue.empty());
}

// The words "SQL Server" are matched anywhere in the description, with their case and their single
// space: "SQL Server Native Client 11.0" gives SQLOLEDB, while "SQL  Server" with two spaces gives
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, ProviderValueTest,
    ::testing::Values(ProviderCase{"Microsoft OLE DB Provider for SQL Server", "SQLOLEDB"},
                      ProviderCase{"microsoft ole db provider for sql server", ""},
                      ProviderCase{"Microsoft OLE DB Provider for SQL server", ""},
                      ProviderCase{"Microsoft Jet 4.0 OLE DB Provider", ""}, ProviderCase{"", ""},
                      ProviderCase{"SQL Server", "SQLOLEDB"},
                      ProviderCase{"SQL Server Native Client 11.0", "SQLOLEDB"},
                      ProviderCase{"SQL  Server", ""}));

const dbaccess::Login kSa{"sa", "s3cr3t"};

TEST(ConnectionStringsTest, TheDatabaseFormEndsWithASemicolonAndKeepsValuesUnchanged) {
  EXPECT_EQ(DatabaseConnectionString("SQLOLEDB", "SRV1", "DB1", kSa),
            "Provider=SQLOLEDB;Server=SRV1;Database=DB1;UID=sa;PWD=s3cr3t;");
  // The blanks around the server go out bare, whereas the password " x " in the quoting cases
  // below gets quotes. An empty database or password keeps its attribute, with nothing after the
  // equals sign.
  EXPECT_EQ(DatabaseConnectionString("SQLOLEDB", " SRV1\\INST ", "", {"sistema", ""}),
            "Provider=SQLOLEDB;Server= SRV1\\INST ;Database=;UID=sistema;PWD=;");
}

TEST(ConnectionStringsTest, WithoutAProviderItStartsWithAnEmptyProvider) {
  EXPECT_EQ(DatabaseConnectionString("", "SRV1", "DB1", {"sistema", "x"}),
            "Provider=;Server=SRV1;Database=DB1;UID=sistema;PWD=x;");
}

TEST(ConnectionStringsTest, ServerOnlyFormHasNoDatabaseAndNoFinalSemicolon) {
  // No provider is passed in: this form names SQLOLEDB by itself. The comma before the port needs
  // no quotes.
  EXPECT_EQ(ServerOnlyConnectionString("127.0.0.1,1433", kSa),
            "Provider=SQLOLEDB;Server=127.0.0.1,1433;UID=sa;PWD=s3cr3t");
}

struct QuotingCase {
  std::string server;
  std::string database;
  dbaccess::Login login;
  std::string connectionString;
};

class ConnectionStringQuotingTest : public ::testing::TestWithParam<QuotingCase> {};

// A value that would otherwise end early or be taken as quoted is quoted, so that it cannot
// name another attribute.
TEST_P(ConnectionStringQuotingTest, QuotesOnlyValuesThatWouldBeMisread) {
  EXPECT_EQ(DatabaseConnectionString("SQLOLEDB", GetParam().server, GetParam().database,
                                     GetParam().login),
            GetParam().connectionString);
}

// A semicolon, a quote mark at the start or a password's outer blanks bring on quotes, and a
// double quote inside is then doubled: a"b;c becomes "a""b;c". An equals sign, an inner blank or a
// quote mark further in does not, so D'B"1 stays bare.
INSTANTIATE_TEST_SUITE_P(
    Values, ConnectionStringQuotingTest,
    ::testing::Values(
        QuotingCase{"SRV1",
                    "DB1",
                    {"sa", "pa;ss"},
                    "Provider=SQLOLEDB;Server=SRV1;Database=DB1;UID=sa;PWD=\"pa;ss\";"},
        QuotingCase{"SRV1",
                    "DB1;Server=otro",
                    {"sa", "x"},
                    "Provider=SQLOLEDB;Server=SRV1;Database=\"DB1;Server=otro\";UID=sa;PWD=x;"},
        QuotingCase{"SRV1",
                    "DB1",
                    {"sa", "a\"b;c"},
                    "Provider=SQLOLEDB;Server=SRV1;Database=DB1;UID=sa;PWD=\"a\"\"b;c\";"},
        QuotingCase{"'SRV1'",
                    "DB1",
                    {"sa", "x"},
                    "Provider=SQLOLEDB;Server=\"'SRV1'\";Database=DB1;UID=sa;PWD=x;"},
        QuotingCase{"SRV1",
                    "DB1",
                    {"sa", " x "},
                    "Provider=SQLOLEDB;Server=SRV1;Database=DB1;UID=sa;PWD=\" x \";"},
        QuotingCase{"SRV=1",
                    "D'B\"1",
                    {"s a", "p=w"},
                    "Provider=SQLOLEDB;Server=SRV=1;Database=D'B\"1;UID=s a;PWD=p=w;"}));

TEST(ConnectionStringsTest, ServerOnlyFormQuotesLikeTheOthers) {
  // Without quotes the server would end at its semicolon and UID=x would be read as an attribute
  // of its own.
  EXPECT_EQ(ServerOnlyConnectionString("SRV1;UID=x", {"sa", "p;w"}),
            "Provider=SQLOLEDB;Server=\"SRV1;UID=x\";UID=sa;PWD=\"p;w\"");
}

struct RoundTripCase {
  std::string server;
  std::string database;
  dbaccess::Login login;
};

class ConnectionStringRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

// What the database access layer reads back from the composed string is what was typed.
TEST_P(ConnectionStringRoundTripTest, TheOleDbReadingGetsEveryValueBack) {
  const RoundTripCase& values = GetParam();
  const auto parsed = dbaccess::OleDbConnectionString::Parse(
      DatabaseConnectionString("SQLOLEDB", values.server, values.database, values.login));
  EXPECT_EQ(parsed.provider, "SQLOLEDB");
  EXPECT_EQ(parsed.server, values.server);
  EXPECT_EQ(parsed.database, values.database);
  EXPECT_EQ(parsed.user, values.login.user);
  EXPECT_EQ(parsed.password, values.login.password);
}

// The hard values mix both quote marks, semicolons and equals signs. Unquoted, the password
// a;PWD=b would give a second PWD, and =SRV1 checks that its own equals sign is not lost with the
// one after the attribute's name.
INSTANTIATE_TEST_SUITE_P(
    Values, ConnectionStringRoundTripTest,
    ::testing::Values(RoundTripCase{"SRV1", "DB1", {"sa", "pw"}},
                      RoundTripCase{"SRV1;UID=x", "DB1;Server=otro", {"sa", "a;PWD=b"}},
                      RoundTripCase{"\"SRV1", "'DB1'", {"\"sa\"", "'\"';\"'"}},
                      RoundTripCase{"127.0.0.1,1433", "Tor]vane", {"sistema", " blancos "}},
                      RoundTripCase{"SRV=1", "D==B", {"u=1", "p=;="}},
                      RoundTripCase{" \"SRV1", "DB1\"", {"sa", "pw"}},
                      RoundTripCase{"SRV1", " 'DB1", {"\t'sa", " \"pw"}},
                      RoundTripCase{"=SRV1", "==DB1", {"=sa", "=pw"}},
                      RoundTripCase{"", "", {"", ""}}));

}  // namespace
}  // namespace torvane::dbaccess
