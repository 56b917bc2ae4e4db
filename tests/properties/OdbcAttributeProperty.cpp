#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "RandomText.h"
#include "common/Failure.h"
#include "dbaccess/ConnectionStrings.h"
#include "dbaccess/OdbcConnectionString.h"
#include "dbaccess/OleDbConnectionString.h"
#include "dbaccess/ServerName.h"

namespace torvane::properties {
namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// An ODBC connection string read the way the driver reads it, written apart from the code
// under test. A bare value runs to the next ";" and loses its blanks. A braced value ends, by
// the ODBC rule, at a "}" that is not doubled ("}}" standing for "}"); FreeTDS instead ends it
// at the first "}" followed by ";" or the end, taking every other "}" as it stands. Anything
// else after a closing brace makes the string malformed (nullopt).
std::optional<Attributes> ReadOdbc(std::string_view text, bool freeTds) {
  Attributes attributes;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t equals = text.find('=', i);
    if (equals == std::string_view::npos) return std::nullopt;
    std::string key = Trim(text.substr(i, equals - i));
    if (key.empty() || key.find(';') != std::string::npos) return std::nullopt;
    i = equals + 1;
    std::string value;
    if (i < text.size() && text[i] == '{') {
      ++i;
      for (;;) {
        if (i >= text.size()) return std::nullopt;
        if (text[i] == '}') {
          if (freeTds) {
            if (i + 1 == text.size() || text[i + 1] == ';') break;
          } else if (i + 1 < text.size() && text[i + 1] == '}') {
            value += '}';
            i += 2;
            continue;
          } else {
            break;
          }
        }
        value += text[i++];
      }
      ++i;
      if (i < text.size() && text[i] != ';') return std::nullopt;
    } else {
      const std::size_t end = std::min(text.find(';', i), text.size());
      value = Trim(text.substr(i, end - i));
      i = end;
    }
    if (i < text.size()) ++i;
    attributes.emplace_back(std::move(key), std::move(value));
  }
  return attributes;
}

struct Values {
  std::string server;
  std::string database;
  std::string user;
  std::string password;
};

std::string Describe(const Values& v) {
  return "server " + Printable(v.server) + ", database " + Printable(v.database) + ", user " +
         Printable(v.user) + ", password " + Printable(v.password);
}

// The values typed into the dialog and the configured login go through the OLE DB string the
// backup run composes, that string's reading, and the mapping to the driver's string. The
// driver must then see the same attributes, in the same order, with the same values: blanks
// around the names may go (the OLE DB reading drops them), a login is kept exactly.
void ExpectSameAttributes(const Values& v, const std::string& driver) {
  SCOPED_TRACE(Describe(v) + ", driver " + driver);
  const std::string oleDb = dbaccess::DatabaseConnectionString("SQLOLEDB", v.server, v.database,
                                                               dbaccess::Login{v.user, v.password});
  dbaccess::OleDbConnectionString read;
  try {
    read = dbaccess::OleDbConnectionString::Parse(oleDb);
  } catch (const Failure& failure) {
    FAIL() << "the composed OLE DB string does not read back: " << failure.description();
  }
  ASSERT_EQ(read.provider, "SQLOLEDB");
  ASSERT_TRUE(read.server && read.database && read.user && read.password);
  EXPECT_EQ(Trim(*read.server), Trim(v.server));
  EXPECT_EQ(Trim(*read.database), Trim(v.database));
  EXPECT_EQ(*read.user, v.user);
  EXPECT_EQ(*read.password, v.password);

  const bool freeTds = dbaccess::IsFreeTdsDriver(driver);
  std::string server;
  try {
    server = dbaccess::ServerForDriver(*read.server, driver);
  } catch (const Failure& failure) {
    // A name the driver cannot carry is refused before any string is built, with a sentence
    // that says why; FreeTDS alone refuses names (a port that is no number, for instance).
    EXPECT_TRUE(freeTds) << failure.description();
    EXPECT_THROW(dbaccess::BuildOdbcConnectionString(read, driver, ""), Failure);
    return;
  }
  std::string odbc;
  try {
    odbc = dbaccess::BuildOdbcConnectionString(read, driver, "");
  } catch (const Failure& failure) {
    // Only FreeTDS refuses, and only a value it cannot take: one holding "};".
    EXPECT_TRUE(freeTds) << failure.description();
    const bool unwritable =
        server.find("};") != std::string::npos || read.database->find("};") != std::string::npos ||
        v.user.find("};") != std::string::npos || v.password.find("};") != std::string::npos;
    EXPECT_TRUE(unwritable) << failure.description();
    if (v.password.size() > 3) {
      EXPECT_EQ(failure.description().find(v.password), std::string::npos);
    }
    return;
  }
  Attributes expected{{"DRIVER", driver}, {"SERVER", server}};
  if (!read.database->empty()) expected.emplace_back("DATABASE", *read.database);
  expected.emplace_back("UID", v.user);
  expected.emplace_back("PWD", v.password);
  if (freeTds) {
    expected.emplace_back("TDS_Version", "7.4");
    expected.emplace_back("ClientCharset", "UTF-8");
    expected.emplace_back("Encryption", "request");
  } else {
    expected.emplace_back("Encrypt", "Optional");
    expected.emplace_back("TrustServerCertificate", "yes");
  }
  const auto attributes = ReadOdbc(odbc, freeTds);
  ASSERT_TRUE(attributes.has_value()) << "malformed: " << Printable(odbc);
  EXPECT_EQ(*attributes, expected) << Printable(odbc);
}

class OdbcAttributeProperty : public testing::TestWithParam<const char*> {};

TEST_P(OdbcAttributeProperty, NoValueAddsOrChangesAnAttribute) {
  RandomText random(7002);
  for (int i = 0; i < kCases && !HasFailure(); ++i) {
    Values v{random.Next(), random.Next(), random.Next(), random.Next()};
    ExpectSameAttributes(v, GetParam());
  }
}

TEST_P(OdbcAttributeProperty, TheUsualSuspectsAddOrChangeNoAttribute) {
  for (const std::string& text :
       std::vector<std::string>{";",      "a;Server=evil", "x;PWD=y",  "{",
                                "}",      "{a}",           "}}",       "a}b",
                                "};",     "a};UID=sa",     "'quoted'", "\"quoted\"",
                                " 'lead", "\t\"lead",      " blanks ", "=",
                                "a=b",    "Ñandú",         "中文",     std::string(5000, ';')}) {
    ExpectSameAttributes(Values{"127.0.0.1,1433", text, "sa", text}, GetParam());
    ExpectSameAttributes(Values{text, "Torvane2k", text, "Clave"}, GetParam());
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, OdbcAttributeProperty,
                         testing::Values("FreeTDS", "ODBC Driver 18 for SQL Server"),
                         [](const auto& test) {
                           return std::string(test.param).find("FreeTDS") == 0 ? "FreeTDS"
                                                                               : "Microsoft";
                         });

}  // namespace
}  // namespace torvane::properties
