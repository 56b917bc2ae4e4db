#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "RandomText.h"
#include "common/Failure.h"
#include "dbaccess/ConnectionStrings.h"
#include "dbaccess/OdbcConnection.h"
#include "dbaccess/OleDbConnectionString.h"
#include "support/StandinProcess.h"

namespace torvane::properties {
namespace {

constexpr int kLogins = 500;
// LOGIN7 carries at most 128 UTF-16 units per name and password.
constexpr std::size_t kLongest = 60;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Trim(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

struct Account {
  std::string user;
  std::string password;
  std::string database;
  // The database the string names: the OLE DB reading drops the blanks around a bare name.
  std::string named;
};

// What the real FreeTDS driver makes of the strings: through unixODBC it must log in to the
// stand-in with exactly the random user and password and ask for exactly the random database
// (as the OLE DB reading gives it, which may drop blanks at its ends), or refuse a value
// it cannot take before it connects.
TEST(DriverLoginProperty, TheServerReceivesExactlyTheRandomLoginAndDatabase) {
  RandomText random(7003);
  std::vector<Account> accounts;
  while (accounts.size() < static_cast<std::size_t>(kLogins)) {
    Account account{"u" + std::to_string(accounts.size()) + random.Next(), random.Next(),
                    "d" + std::to_string(accounts.size()) + random.Next(), ""};
    // A backslash makes a user name a Windows login (DOMAIN\user), which FreeTDS then
    // tries by NTLM; SQL Server allows none in the name of a SQL Server login.
    if (account.user.size() > kLongest || account.password.size() > kLongest ||
        account.database.size() > kLongest || account.user.find('\\') != std::string::npos) {
      continue;
    }
    account.named =
        dbaccess::OleDbConnectionString::Parse(
            dbaccess::DatabaseConnectionString("SQLOLEDB", "127.0.0.1", account.database,
                                               dbaccess::Login{account.user, account.password}))
            .database.value_or("");
    accounts.push_back(account);
  }
  nlohmann::json config = {{"accounts", nlohmann::json::array()},
                           {"databases", nlohmann::json::array()}};
  for (const Account& account : accounts) {
    config["accounts"].push_back({{"user", account.user}, {"password", account.password}});
    config["databases"].push_back({{"name", account.named}});
  }
  const support::StandinProcess standin(config);
  dbaccess::OdbcSettings settings;
  settings.driver = "FreeTDS";

  std::size_t logins = 0;
  for (const Account& account : accounts) {
    if (HasFailure()) break;
    SCOPED_TRACE("user " + Printable(account.user) + ", password " + Printable(account.password) +
                 ", database " + Printable(account.database));
    const bool unwritable =
        (account.user + account.password + account.database).find("};") != std::string::npos;
    dbaccess::OdbcConnection connection(settings);
    connection.SetConnectionString(dbaccess::DatabaseConnectionString(
        "SQLOLEDB", " " + standin.serverAddress() + " ", account.database,
        dbaccess::Login{account.user, account.password}));
    try {
      connection.Open();
    } catch (const Failure& failure) {
      EXPECT_TRUE(unwritable) << failure.description() << " (" << failure.number() << ")";
      EXPECT_EQ(failure.description().find(account.password.size() > 3 ? account.password : "\n"),
                std::string::npos);
      continue;
    }
    EXPECT_FALSE(unwritable) << "a value holding \"};\" was passed to FreeTDS";
    EXPECT_NE(connection.State(), 0);
    connection.Close();
    ++logins;
    const auto events = standin.events("login");
    ASSERT_EQ(events.size(), logins);
    EXPECT_EQ(events.back().value("user", ""), account.user);
    EXPECT_EQ(events.back().value("database", ""), account.named);
    EXPECT_EQ(Trim(account.named), Trim(account.database));
    EXPECT_TRUE(events.back().value("accepted", false)) << events.back().dump();
  }
  EXPECT_GT(logins, static_cast<std::size_t>(kLogins) / 2);
}

}  // namespace
}  // namespace torvane::properties
