/*
 * Covers the way from parsed OLE DB attributes to the text handed to an ODBC driver:
 * QuoteOdbcValue protects single values, ServerForDriver rewrites the server name, and
 * BuildOdbcConnectionString joins everything. Where exact text is not compared, the result goes
 * through testing_odbc::ReadBack, which splits it into attributes again, so the tests can show
 * that no value adds or alters an attribute. FreeTDS and Microsoft's drivers are treated apart
 * throughout, because they differ in brace handling, server forms and added keywords.
 */
#include "dbaccess/OdbcConnectionString.h"

#include <gtest/gtest.h>

#include "common/Failure.h"
#include "dbaccess/AdoErrors.h"
#include "dbaccess/ConnectionMessages.h"
#include "dbaccess/OdbcReadBack.h"
#include "dbaccess/ServerName.h"

namespace torvane::dbaccess {
namespace {

using testing_odbc::Attributes;

// Unreadable text is recorded as a failure and then returned as an empty list, so callers can go
// on. ASSERT_TRUE cannot be used here because it needs a function returning void.
Attributes ReadOrFail(const std::string& text, bool freeTds) {
  const std::optional<Attributes> read = testing_odbc::ReadBack(text, freeTds);
  EXPECT_TRUE(read.has_value()) << text;
  return read.value_or(Attributes{});
}

const std::string kMicrosoft = "ODBC Driver 17 for SQL Server";
const std::string kFreeTds = "FreeTDS";

struct QuoteCase {
  std::string value;
  std::string driver;
};

class QuoteTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteTest, EveryValueComesBackAsOneAttributeUnchanged) {
  const QuoteCase& c = GetParam();
  const std::optional<std::string> quoted = QuoteOdbcValue(c.value, c.driver);
  ASSERT_TRUE(quoted.has_value());
  // The UID after the value acts as a marker: a value that ended too late would swallow it, and
  // one that ended too early would leave extra attributes before it.
  const Attributes read = ReadOrFail("PWD=" + *quoted + ";UID=sa;", c.driver == kFreeTds);
  EXPECT_EQ(read, (Attributes{{"PWD", c.value}, {"UID", "sa"}}));
}

// Crosses every value with both drivers, so 16 values give 32 cases.
std::vector<QuoteCase> ForBothDrivers(const std::vector<std::string>& values) {
  std::vector<QuoteCase> cases;
  for (const std::string& driver : {kMicrosoft, kFreeTds}) {
    for (const std::string& value : values) cases.push_back({value, driver});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Values, QuoteTest,
                         ::testing::ValuesIn(ForBothDrivers(
                             {"plain", "", "a;b", "x;DATABASE=master", "{abc}", "}{", "a}}b", "}",
                              "{", "a=b", " lead", "trail ", "p;UID=evil;PWD=", "x}", "ñandú;€",
                              "a}b;DRIVER=Bogus;x"})));

// Braces are added only when needed: a semicolon or closing brace calls for them, an equals sign
// does not. For "a}b" Microsoft's form doubles the inner brace, while FreeTDS gets it single.
TEST(QuoteTest, PlainValuesStayUnquotedAndOnlyOdbcProperDoublesTheBrace) {
  EXPECT_EQ(QuoteOdbcValue("Clave-sa-1", kFreeTds), "Clave-sa-1");
  EXPECT_EQ(QuoteOdbcValue("a=b", kMicrosoft), "a=b");
  EXPECT_EQ(QuoteOdbcValue("a;b", kFreeTds), "{a;b}");
  EXPECT_EQ(QuoteOdbcValue("a}b", kMicrosoft), "{a}}b}");
  EXPECT_EQ(QuoteOdbcValue("a}b", kFreeTds), "{a}b}");
}

// With no doubling, the first "};" ends a braced value for FreeTDS: "{x};UID=evil}" would be read
// as x followed by a second attribute. The value is therefore refused with std::nullopt. In the
// Microsoft form "}}" stands for one brace, so the semicolon after it stays inside the value.
TEST(QuoteTest, FreeTdsCannotBeGivenAValueHoldingTheEndOfABracedValue) {
  EXPECT_EQ(QuoteOdbcValue("x};UID=evil", kFreeTds), std::nullopt);
  EXPECT_EQ(QuoteOdbcValue("x};UID=evil", kMicrosoft), "{x}};UID=evil}");
}

// One table serves both tests of the suite: the FreeTDS test compares with the second field, the
// Microsoft test only trims the first.
struct ServerCase {
  std::string server;
  std::string freeTds;
};

class ServerFormTest : public ::testing::TestWithParam<ServerCase> {};

TEST_P(ServerFormTest, FreeTdsGetsAFormItKnows) {
  EXPECT_EQ(ServerForDriver(GetParam().server, "FreeTDS"), GetParam().freeTds);
}

TEST_P(ServerFormTest, MicrosoftsDriversGetTheNameAsWrittenWithoutItsBlanks) {
  const std::string& server = GetParam().server;
  const std::size_t begin = server.find_first_not_of(' ');
  const std::string trimmed = begin == std::string::npos
                                  ? ""
                                  : server.substr(begin, server.find_last_not_of(' ') - begin + 1);
  EXPECT_EQ(ServerForDriver(server, "ODBC Driver 18 for SQL Server"), trimmed);
}

// For FreeTDS a name with neither port nor instance gets port 1433, and a named instance gets no
// port. "SRV1\" has an empty instance and so counts as having none. The tcp: prefix and square
// brackets are dropped, and an empty name, ".", "(local)" and "localhost" become 127.0.0.1. Prefix
// and local names are matched in any case.
INSTANTIATE_TEST_SUITE_P(
    Forms, ServerFormTest,
    ::testing::Values(
        ServerCase{"SRV1", "SRV1,1433"}, ServerCase{"SRV1\\SQLEXPRESS", "SRV1\\SQLEXPRESS"},
        ServerCase{"SRV1\\", "SRV1,1433"}, ServerCase{"127.0.0.1", "127.0.0.1,1433"},
        ServerCase{"127.0.0.1,1433", "127.0.0.1,1433"},
        ServerCase{"tcp:127.0.0.1,1433", "127.0.0.1,1433"}, ServerCase{"TCP:SRV1", "SRV1,1433"},
        ServerCase{"tcp:SRV1\\A", "SRV1\\A"}, ServerCase{"(local)", "127.0.0.1,1433"},
        ServerCase{"(LOCAL)\\INST", "127.0.0.1\\INST"}, ServerCase{".", "127.0.0.1,1433"},
        ServerCase{".\\SQLEXPRESS", "127.0.0.1\\SQLEXPRESS"},
        ServerCase{".,1500", "127.0.0.1,1500"}, ServerCase{"LocalHost", "127.0.0.1,1433"},
        ServerCase{"localhost,1500", "127.0.0.1,1500"},
        ServerCase{" 127.0.0.1 , 1500 ", "127.0.0.1,1500"}, ServerCase{"  SRV1  ", "SRV1,1433"},
        ServerCase{"", "127.0.0.1,1433"}, ServerCase{"::1", "::1,1433"},
        ServerCase{"::1,1500", "::1,1500"}, ServerCase{"[::1]", "::1,1433"},
        ServerCase{"[::1],1500", "::1,1500"}, ServerCase{"tcp:[fe80::1] , 1500", "fe80::1,1500"},
        ServerCase{"[::1]\\CONTA", "::1\\CONTA"}));

class RefusedServerTest : public ::testing::TestWithParam<std::pair<std::string, const char*>> {};

TEST_P(RefusedServerTest, FreeTdsRefusesANameItCannotReachWithASentenceNamingIt) {
  const auto& [server, sentence] = GetParam();
  try {
    ServerForDriver(server, kFreeTds);
    FAIL() << "accepted " << server;
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kErrorInvalidSetting);
    // The name is repeated exactly as it was given, after the fixed sentence for its kind of
    // error.
    EXPECT_EQ(failure.description(), sentence + server);
    EXPECT_EQ(failure.source(), kFreeTds);
  }
}

// A port must be all digits and from 1 to 65535, so an empty one, 0, 65536 and 14x3 are refused.
// The np: and lpc: prefixes name protocols other than TCP. A bracketed address must be closed and
// not empty, and ":1433" may not follow it, because the port is set off by a comma.
INSTANTIATE_TEST_SUITE_P(
    Names, RefusedServerTest,
    ::testing::Values(std::pair{std::string("SRV1,"), kServerPortText},
                      std::pair{std::string("SRV1,0"), kServerPortText},
                      std::pair{std::string("SRV1,65536"), kServerPortText},
                      std::pair{std::string("SRV1,14x3"), kServerPortText},
                      std::pair{std::string("127.0.0.1,1;DATABASE=master"), kServerPortText},
                      std::pair{std::string("np:\\\\SRV1\\pipe\\sql\\query"), kServerProtocolText},
                      std::pair{std::string("LPC:SRV1"), kServerProtocolText},
                      std::pair{std::string("[::1"), kServerBracketText},
                      std::pair{std::string("[]"), kServerBracketText},
                      std::pair{std::string("[::1]:1433"), kServerBracketText}));

// The library path does not contain "FreeTDS", so the driver has to be recognised from the
// library's own name.
TEST(DriverKindTest, FreeTdsIsKnownByNameOrLibrary) {
  EXPECT_TRUE(IsFreeTdsDriver("FreeTDS"));
  EXPECT_TRUE(IsFreeTdsDriver("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so"));
  EXPECT_FALSE(IsFreeTdsDriver("ODBC Driver 17 for SQL Server"));
  EXPECT_FALSE(IsFreeTdsDriver("SQL Server"));
}

OleDbConnectionString Provider(std::string server, std::optional<std::string> database,
                               std::string user, std::string password) {
  return {"SQLOLEDB", std::move(server), std::move(database), std::move(user), std::move(password)};
}

TEST(BuildOdbcTest, FreeTdsGetsItsProtocolVersionAndCharset) {
  EXPECT_EQ(
      BuildOdbcConnectionString(Provider("tcp:127.0.0.1,1433", "DB1", "sa", "x"), "FreeTDS", ""),
      "DRIVER={FreeTDS};SERVER=127.0.0.1,1433;DATABASE=DB1;UID=sa;PWD=x;"
      "TDS_Version=7.4;ClientCharset=UTF-8;Encryption=request;");
}

// The operator's two keywords replace the mapped pair, so each appears once. An empty password is
// still written as PWD=, and SRV1 gets no port for this driver.
TEST(BuildOdbcTest, OtherDriversGetTheAttributesAloneAndTheOperatorsExtrasLast) {
  EXPECT_EQ(BuildOdbcConnectionString(Provider("SRV1", std::nullopt, "sa", ""),
                                      "ODBC Driver 18 for SQL Server",
                                      " Encrypt=yes;TrustServerCertificate=yes "),
            "DRIVER={ODBC Driver 18 for SQL Server};SERVER=SRV1;UID=sa;PWD=;"
            "Encrypt=yes;TrustServerCertificate=yes;");
}

// The loop would also pass on an empty list, but ReadOrFail has then already recorded a failure
// for unreadable text.
TEST(BuildOdbcTest, AnEmptyDatabaseLeavesTheLoginsDefault) {
  const Attributes read =
      ReadOrFail(BuildOdbcConnectionString(Provider("SRV1", "", "sa", ""), kFreeTds, ""), true);
  for (const auto& [key, value] : read) EXPECT_NE(key, "DATABASE");
}

struct HostileCase {
  std::string server;
  std::string database;
  std::string user;
  std::string password;
};

class HostileValuesTest : public ::testing::TestWithParam<std::tuple<std::string, HostileCase>> {};

// Values that imitate attributes must come back whole. For FreeTDS the password "}x;DRIVER={evil}"
// is wrapped in braces, and the first "};" in the text is the real end, so nothing leaks out of
// it.
TEST_P(HostileValuesTest, NoValueAddsOrChangesAnAttribute) {
  const auto& [driver, c] = GetParam();
  const Attributes read = ReadOrFail(
      BuildOdbcConnectionString(Provider(c.server, c.database, c.user, c.password), driver, ""),
      driver == kFreeTds);
  // Guards the iterators below, which would run past the end of a shorter list. Five is right
  // because each case has a database that is not empty.
  ASSERT_GE(read.size(), 5u);
  const Attributes mapped(read.begin(), read.begin() + 5);
  const Attributes expected{{"DRIVER", driver},
                            {"SERVER", ServerForDriver(c.server, driver)},
                            {"DATABASE", c.database},
                            {"UID", c.user},
                            {"PWD", c.password}};
  EXPECT_EQ(mapped, expected);
  const Attributes added(read.begin() + 5, read.end());
  // Comparing the whole remainder shows that nothing follows but the keywords mapped for the
  // driver.
  EXPECT_EQ(added, driver == kFreeTds
                       ? (Attributes{{"TDS_Version", "7.4"},
                                     {"ClientCharset", "UTF-8"},
                                     {"Encryption", "request"}})
                       : (Attributes{{"Encrypt", "no"}, {"TrustServerCertificate", "yes"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Values, HostileValuesTest,
    ::testing::Combine(::testing::Values(kMicrosoft, kFreeTds),
                       ::testing::Values(HostileCase{"SRV1\\A;DATABASE=master", "DB1", "sa", "x"},
                                         HostileCase{"SRV1", "DB1}UID={sa;", "sa", "x"},
                                         HostileCase{"SRV1", "DB1", "sa",
                                                     "x;Trusted_Connection=yes"},
                                         HostileCase{"SRV1", "DB1", "sa", "}x;DRIVER={evil}"},
                                         HostileCase{"SRV1", "DB1", "sa", "{x}"},
                                         HostileCase{"SRV1", "DB1", " sa ", " x "},
                                         HostileCase{"SRV1", "D=B", "u=v", "p=q"})));

// The password holds "};", which FreeTDS cannot be given. Comparing the full description shows
// that only the keyword PWD is named, not the value.
TEST(HostileValuesTest, AValueFreeTdsCannotTakeFailsWithoutShowingIt) {
  try {
    BuildOdbcConnectionString(Provider("SRV1", "DB1", "sa", "s3cret};UID=evil"), kFreeTds, "");
    FAIL() << "built";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kErrorUnspecified);
    EXPECT_EQ(failure.description(), std::string(kInvalidAttributeText) + ": PWD");
    EXPECT_EQ(failure.source(), kFreeTds);
  }
}

}  // namespace
}  // namespace torvane::dbaccess
