/*
 * Reads connection strings, credentials and driver names in capitals under a Turkish locale, where
 * lowering "I" need not give "i". A comparison that followed the locale would miss keywords such
 * as PROVIDER. The fixture loads the locale and skips the tests where they would prove nothing.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "dbaccess/CredentialsFile.h"
#include "dbaccess/DriverChoice.h"
#include "dbaccess/Logins.h"
#include "dbaccess/OdbcConnectionString.h"
#include "dbaccess/OleDbConnectionString.h"
#include "support/TurkishLocale.h"

namespace torvane::dbaccess {
namespace {

// Keywords of connection strings, credentials files and driver names are ASCII: an operator
// whose language is Turkish gets the same meaning from them as anyone else.
class TurkishKeywordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!turkish_.loaded()) {
      GTEST_SKIP() << support::kTurkishLocale
                   << " is not installed (scripts/install-deps makes it)";
    }
    // Where the locale lowers "I" to "i" anyway, code that depends on it would pass as well, so
    // the tests would show nothing.
    if (std::tolower('I') == 'i') {
      GTEST_SKIP() << "this C library's Turkish locale lowers \"I\" as ASCII does";
    }
  }

 private:
  // Built together with the fixture, so the locale is loaded before SetUp() asks for it.
  support::TurkishLocale turkish_;
};

TEST_F(TurkishKeywordsTest, ConnectionStringKeywordsInCapitals) {
  const auto parsed = OleDbConnectionString::Parse(
      "PROVIDER=SQLOLEDB;DATA SOURCE=SRV1;INITIAL CATALOG=DB1;USER ID=sa;PASSWORD=x");
  EXPECT_EQ(parsed.provider, "SQLOLEDB");
  EXPECT_EQ(parsed.server, "SRV1");
  EXPECT_EQ(parsed.database, "DB1");
  EXPECT_EQ(parsed.user, "sa");
  EXPECT_EQ(parsed.password, "x");

  const auto composed = OleDbConnectionString::Parse("Provider=SQLOLEDB;UID=sa;PWD=y;");
  EXPECT_EQ(composed.user, "sa");
}

// Of these names only PRIMARY holds an "I", so it is the one the locale could spoil.
TEST_F(TurkishKeywordsTest, CredentialsSectionsAndKeysInCapitals) {
  const Logins logins =
      ParseCredentials("[PRIMARY]\nUSER=admin\nPASSWORD=uno\n[FALLBACK]\nPASSWORD=dos\n", Logins{});
  EXPECT_EQ(logins.primary.user, "admin");
  EXPECT_EQ(logins.primary.password, "uno");
  EXPECT_EQ(logins.fallback.password, "dos");
}

TEST_F(TurkishKeywordsTest, DriverNamesInCapitals) {
  EXPECT_EQ(ChooseDriver(std::nullopt, {"ODBC DRIVER 18 FOR SQL SERVER"}),
            "ODBC DRIVER 18 FOR SQL SERVER");
  // That the driver file counts as FreeTDS shows only by its effect: "(LOCAL)" becomes the
  // loopback address and the port stays.
  const OleDbConnectionString attributes = OleDbConnectionString::Parse("Server=(LOCAL),1433");
  EXPECT_NE(
      BuildOdbcConnectionString(attributes, "LIBTDSODBC.SO", "").find("SERVER=127.0.0.1,1433;"),
      std::string::npos)
      << "FreeTDS gets the loopback address for the local server";
}

}  // namespace
}  // namespace torvane::dbaccess
