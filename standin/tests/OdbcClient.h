#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

namespace torvane::standin::clients {

struct OdbcOutcome {
  SQLRETURN code = SQL_ERROR;
  std::vector<std::string> states;             // SQLSTATE of every diagnostic record
  std::vector<std::string> messages;           // their texts, FreeTDS's prefixes included
  std::vector<std::vector<std::string>> rows;  // first result, every column as text
};

// The unixODBC API with the FreeTDS driver, used directly: an independent client with the
// controls isql lacks (a query time-out, several connections at once).
class OdbcClient {
 public:
  OdbcClient();
  ~OdbcClient();
  OdbcClient(const OdbcClient&) = delete;
  OdbcClient& operator=(const OdbcClient&) = delete;

  // extraAttributes (for instance "Encryption=require") go at the end of the string.
  OdbcOutcome Connect(int port, const std::string& user, const std::string& password,
                      const std::string& database = "", int loginTimeoutSeconds = 0,
                      const std::string& extraAttributes = "");
  OdbcOutcome Execute(const std::string& sql, int queryTimeoutSeconds = 0);

 private:
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  bool connected_ = false;
};

}  // namespace torvane::standin::clients
