/*
 * Pins the rules by which OleDbConnectionString::Parse() reads a text into optional attributes.
 * One table pairs well-formed texts with the values expected, where std::nullopt means that the
 * keyword was absent and "" that it stood there without a value. The other holds malformed texts,
 * which must throw a Failure that does not echo the input, as that may contain a password.
 */
#include "dbaccess/OleDbConnectionString.h"

#include <gtest/gtest.h>

#include "common/Failure.h"
#include "dbaccess/AdoErrors.h"

namespace torvane::dbaccess {
namespace {

struct ParseCase {
  std::string text;
  std::optional<std::string> provider;
  std::optional<std::string> server;
  std::optional<std::string> database;
  std::optional<std::string> user;
  std::optional<std::string> password;
};

class OleDbParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(OleDbParseTest, ReadsTheProvidersAttributesByTheOleDbRules) {
  const ParseCase& c = GetParam();
  const OleDbConnectionString parsed = OleDbConnectionString::Parse(c.text);
  EXPECT_EQ(parsed.provider, c.provider);
  EXPECT_EQ(parsed.server, c.server);
  EXPECT_EQ(parsed.database, c.database);
  EXPECT_EQ(parsed.user, c.user);
  EXPECT_EQ(parsed.password, c.password);
}

const std::nullopt_t none = std::nullopt;

// Keywords ignore case and the blanks around them, and the last of two equal keywords counts.
// Either kind of quote may enclose a value and is doubled inside it, so 'it''s' gives it's; quoted
// blanks are kept. After the first "=" a further one is plain text, so PWD=a=b{c} gives a=b{c}.
// Empty parts between semicolons are skipped.
INSTANTIATE_TEST_SUITE_P(
    Strings, OleDbParseTest,
    ::testing::Values(
        ParseCase{"Provider=SQLOLEDB;Server=SRV1;Database=DB1;UID=sa;PWD=x;", "SQLOLEDB", "SRV1",
                  "DB1", "sa", "x"},
        // The server-only form has no database and no final ";".
        ParseCase{"Provider=SQLOLEDB;Server=SRV1;UID=sa;PWD=", "SQLOLEDB", "SRV1", none, "sa", ""},
        ParseCase{"Provider=;Server=SRV1;Database=DB1;UID=sistema;PWD=y;", "", "SRV1", "DB1",
                  "sistema", "y"},
        ParseCase{"", none, none, none, none, none},
        ParseCase{"provider = sqloledb ; SERVER= SRV1 \\INST ;uid=sa", "sqloledb", "SRV1 \\INST",
                  none, "sa", none},
        ParseCase{"PWD=\"a;b\";UID='it''s'", none, none, none, "it's", "a;b"},
        ParseCase{"PWD=' padded '", none, none, none, none, " padded "},
        ParseCase{"PWD=\"say \"\"hi\"\"\"", none, none, none, none, "say \"hi\""},
        ParseCase{"PWD=a=b{c}", none, none, none, none, "a=b{c}"},
        ParseCase{"Server=first;Server=last", none, "last", none, none, none},
        ParseCase{"Data Source=SRV2;Initial Catalog=DB2;User ID=u;Password=p", none, "SRV2", "DB2",
                  "u", "p"},
        ParseCase{";;Server=SRV1;;", none, "SRV1", none, none, none},
        // A doubled "=" belongs to the keyword, which then names nothing the provider takes.
        ParseCase{"PWD==x=y", none, none, none, none, none}));

class OleDbMalformedTest : public ::testing::TestWithParam<std::string> {};

TEST_P(OleDbMalformedTest, FailsAsTheServiceComponentsDoWithoutRepeatingTheInput) {
  try {
    OleDbConnectionString::Parse(GetParam());
    FAIL() << "parsed";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kErrorBadInitString);
    EXPECT_EQ(failure.source(), kServiceComponentsSource);
    EXPECT_EQ(failure.description().find("s3cret"), std::string::npos);
  }
}

// In turn: a part without "=", a lone keyword, a quote that is not closed, text after the closing
// quote, and an empty keyword.
INSTANTIATE_TEST_SUITE_P(Strings, OleDbMalformedTest,
                         ::testing::Values("Provider=SQLOLEDB;PWD=s3cret;x;", "Server",
                                           "PWD=\"s3cret", "PWD=\"s3cret\"x", "=s3cret"));

}  // namespace
}  // namespace torvane::dbaccess
