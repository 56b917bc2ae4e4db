/*
 * Compares whole composed strings, so that a change in the order, spelling or closing semicolon of
 * the attributes fails here. A table of provider descriptions first settles which of them yield a
 * provider value, and the fixed-string tests then cover the primary, fallback and server-only
 * forms built from server, database and login.
 */
#include "backup/ConnectionStrings.h"

#include <gtest/gtest.h>

namespace torvane::backup {
namespace {

struct ProviderCase {
  std::string description;
  std::string providerValue;
};

class ProviderValueTest : public ::testing::TestWithParam<ProviderCase> {};

TEST_P(ProviderValueTest, OnlyTheExactCapitalisationOfSqlServerSelectsSqloledb) {
  EXPECT_EQ(ProviderValue(GetParam().description), GetParam().providerValue);
  // The yes-or-no answer is derived from the same column: a description counts as SQL Server
  // exactly when its expected provider value is not empty.
  EXPECT_EQ(IsSqlServerProvider(GetParam().description), !GetParam().providerValue.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, ProviderValueTest,
    ::testing::Values(ProviderCase{"Microsoft OLE DB Provider for SQL Server", "SQLOLEDB"},
                      ProviderCase{"microsoft ole db provider for sql server", ""},
                      ProviderCase{"Microsoft OLE DB Provider for SQL server", ""},
                      ProviderCase{"Microsoft Jet 4.0 OLE DB Provider", ""}, ProviderCase{"", ""},
                      ProviderCase{"SQL Server", "SQLOLEDB"},
                      ProviderCase{"SQL Server Native Client 11.0", "SQLOLEDB"},
                      ProviderCase{"SQL  Server", ""}));

const dbaccess::Login kSa{"sa", "s3cr;t"};

TEST(ConnectionStringsTest, PrimaryAndFallbackEndWithASemicolonAndKeepValuesUnchanged) {
  EXPECT_EQ(PrimaryConnectionString("SQLOLEDB", "SRV1", "DB1", kSa),
            "Provider=SQLOLEDB;Server=SRV1;Database=DB1;UID=sa;PWD=s3cr;t;");
  // An empty database or password still writes its attribute, as "Database=;" and "PWD=;", and the
  // spaces around the server are kept.
  EXPECT_EQ(FallbackConnectionString("SQLOLEDB", " SRV1\\INST ", "", {"sistema", ""}),
            "Provider=SQLOLEDB;Server= SRV1\\INST ;Database=;UID=sistema;PWD=;");
}

TEST(ConnectionStringsTest, FallbackWithoutProviderStartsWithAnEmptyProvider) {
  EXPECT_EQ(FallbackConnectionString("", "SRV1", "DB1", {"sistema", "x"}),
            "Provider=;Server=SRV1;Database=DB1;UID=sistema;PWD=x;");
}

TEST(ConnectionStringsTest, ServerOnlyFormHasNoDatabaseAndNoFinalSemicolon) {
  EXPECT_EQ(ServerOnlyConnectionString("127.0.0.1,1433", kSa),
            "Provider=SQLOLEDB;Server=127.0.0.1,1433;UID=sa;PWD=s3cr;t");
}

}  // namespace
}  // namespace torvane::backup
