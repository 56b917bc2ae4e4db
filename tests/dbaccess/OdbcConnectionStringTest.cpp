#include "dbaccess/OdbcConnectionString.h"

#include <gtest/gtest.h>

namespace torvane::dbaccess {
namespace {

// Splits an ODBC connection string by the ODBC rules, the way a driver reads it.
std::vector<std::pair<std::string, std::string>> ReadOdbc(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> attributes;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t equals = text.find('=', i);
    EXPECT_NE(equals, std::string::npos) << text;
    if (equals == std::string::npos) break;
    std::string key = text.substr(i, equals - i);
    std::string value;
    i = equals + 1;
    if (i < text.size() && text[i] == '{') {
      for (++i; i < text.size(); ++i) {
        if (text[i] == '}') {
          if (i + 1 < text.size() && text[i + 1] == '}') {
            value += '}';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        value += text[i];
      }
      EXPECT_TRUE(i >= text.size() || text[i] == ';') << text;
    } else {
      const std::size_t end = std::min(text.find(';', i), text.size());
      value = text.substr(i, end - i);
      i = end;
    }
    if (i < text.size()) ++i;
    attributes.emplace_back(std::move(key), std::move(value));
  }
  return attributes;
}

class QuoteTest : public ::testing::TestWithParam<std::string> {};

TEST_P(QuoteTest, EveryValueComesBackAsOneAttributeUnchanged) {
  const std::string& value = GetParam();
  const auto read = ReadOdbc("PWD=" + QuoteOdbcValue(value) + ";UID=sa;");
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0], (std::pair<std::string, std::string>{"PWD", value}));
  EXPECT_EQ(read[1], (std::pair<std::string, std::string>{"UID", "sa"}));
}

INSTANTIATE_TEST_SUITE_P(Values, QuoteTest,
                         ::testing::Values("plain", "", "a;b", "x;DATABASE=master", "{abc}", "}{",
                                           "a}}b", "}", "{", "a=b", " lead", "trail ",
                                           "p;UID=evil;PWD=", "ñandú;€"));

TEST(QuoteTest, PlainValuesStayUnquoted) {
  EXPECT_EQ(QuoteOdbcValue("Clave-sa-1"), "Clave-sa-1");
  EXPECT_EQ(QuoteOdbcValue("a=b"), "a=b");
  EXPECT_EQ(QuoteOdbcValue("a;b"), "{a;b}");
  EXPECT_EQ(QuoteOdbcValue("a}b"), "{a}}b}");
}

struct ServerCase {
  std::string server;
  std::string freeTds;
};

class ServerFormTest : public ::testing::TestWithParam<ServerCase> {};

TEST_P(ServerFormTest, FreeTdsGetsAFormItKnows) {
  EXPECT_EQ(ServerForDriver(GetParam().server, "FreeTDS"), GetParam().freeTds);
}

TEST_P(ServerFormTest, MicrosoftsDriversGetTheNameAsWritten) {
  EXPECT_EQ(ServerForDriver(GetParam().server, "ODBC Driver 18 for SQL Server"), GetParam().server);
}

INSTANTIATE_TEST_SUITE_P(Forms, ServerFormTest,
                         ::testing::Values(ServerCase{"SRV1", "SRV1"},
                                           ServerCase{"SRV1\\SQLEXPRESS", "SRV1\\SQLEXPRESS"},
                                           ServerCase{"127.0.0.1,1433", "127.0.0.1,1433"},
                                           ServerCase{"tcp:127.0.0.1,1433", "127.0.0.1,1433"},
                                           ServerCase{"TCP:SRV1", "SRV1"},
                                           ServerCase{"(local)", "127.0.0.1"},
                                           ServerCase{"(LOCAL)\\INST", "127.0.0.1\\INST"},
                                           ServerCase{".", "127.0.0.1"},
                                           ServerCase{".\\SQLEXPRESS", "127.0.0.1\\SQLEXPRESS"},
                                           ServerCase{".,1500", "127.0.0.1,1500"},
                                           ServerCase{" 127.0.0.1 , 1500 ", "127.0.0.1,1500"},
                                           ServerCase{"", "127.0.0.1"}));

TEST(DriverKindTest, FreeTdsIsKnownByNameOrLibrary) {
  EXPECT_TRUE(IsFreeTdsDriver("FreeTDS"));
  EXPECT_TRUE(IsFreeTdsDriver("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so"));
  EXPECT_FALSE(IsFreeTdsDriver("ODBC Driver 17 for SQL Server"));
  EXPECT_FALSE(IsFreeTdsDriver("SQL Server"));
}

OleDbConnectionString Attributes(std::string server, std::optional<std::string> database,
                                 std::string user, std::string password) {
  return {"SQLOLEDB", std::move(server), std::move(database), std::move(user), std::move(password)};
}

TEST(BuildOdbcTest, FreeTdsGetsItsProtocolVersionAndCharset) {
  EXPECT_EQ(
      BuildOdbcConnectionString(Attributes("tcp:127.0.0.1,1433", "DB1", "sa", "x"), "FreeTDS", ""),
      "DRIVER={FreeTDS};SERVER=127.0.0.1,1433;DATABASE=DB1;UID=sa;PWD=x;"
      "TDS_Version=7.4;ClientCharset=UTF-8;");
}

TEST(BuildOdbcTest, OtherDriversGetTheAttributesAloneAndTheOperatorsExtrasLast) {
  EXPECT_EQ(BuildOdbcConnectionString(Attributes("SRV1", std::nullopt, "sa", ""),
                                      "ODBC Driver 18 for SQL Server",
                                      " Encrypt=yes;TrustServerCertificate=yes "),
            "DRIVER={ODBC Driver 18 for SQL Server};SERVER=SRV1;UID=sa;PWD=;"
            "Encrypt=yes;TrustServerCertificate=yes;");
}

TEST(BuildOdbcTest, AnEmptyDatabaseLeavesTheLoginsDefault) {
  const auto read =
      ReadOdbc(BuildOdbcConnectionString(Attributes("SRV1", "", "sa", ""), "FreeTDS", ""));
  for (const auto& [key, value] : read) EXPECT_NE(key, "DATABASE");
}

struct HostileCase {
  std::string server;
  std::string database;
  std::string user;
  std::string password;
};

class HostileValuesTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileValuesTest, NoValueAddsOrChangesAnAttribute) {
  const HostileCase& c = GetParam();
  const auto read = ReadOdbc(BuildOdbcConnectionString(
      Attributes(c.server, c.database, c.user, c.password), "ODBC Driver 17 for SQL Server", ""));
  const std::vector<std::pair<std::string, std::string>> expected{
      {"DRIVER", "ODBC Driver 17 for SQL Server"},
      {"SERVER", c.server},
      {"DATABASE", c.database},
      {"UID", c.user},
      {"PWD", c.password}};
  EXPECT_EQ(read, expected);
}

INSTANTIATE_TEST_SUITE_P(Values, HostileValuesTest,
                         ::testing::Values(HostileCase{"SRV1;DATABASE=master", "DB1", "sa", "x"},
                                           HostileCase{"SRV1", "DB1};UID={sa", "sa", "x"},
                                           HostileCase{"SRV1", "DB1", "sa",
                                                       "x;Trusted_Connection=yes"},
                                           HostileCase{"SRV1", "DB1", "sa", "}x;DRIVER={evil}"},
                                           HostileCase{"SRV1", "DB1", "sa", "{x}"},
                                           HostileCase{"SRV1", "DB1", " sa ", " x "},
                                           HostileCase{"SRV1", "D=B", "u=v", "p=q"}));

}  // namespace
}  // namespace torvane::dbaccess
