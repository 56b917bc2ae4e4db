/*
 * Wraps one ODBC connection through the FreeTDS driver and turns its results into plain strings
 * that tests can compare. The constructor allocates the handles, Connect has to succeed before
 * Execute can run a statement, and the destructor takes things down in reverse order. Both calls
 * return an OdbcOutcome whose diagnostics come from Collect.
 */
#include "OdbcClient.h"

namespace torvane::standin::clients {
namespace {

void Collect(SQLSMALLINT type, SQLHANDLE handle, OdbcOutcome& outcome) {
  // ODBC numbers diagnostic records from 1; the call stops succeeding once the last one has been
  // read.
  for (SQLSMALLINT record = 1;; ++record) {
    // An SQLSTATE has five characters, plus the terminating zero.
    SQLCHAR state[6] = {};
    SQLCHAR text[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(
            SQLGetDiagRec(type, handle, record, state, &native, text, sizeof text, &length))) {
      return;
    }
    outcome.states.emplace_back(reinterpret_cast<char*>(state));
    outcome.messages.emplace_back(reinterpret_cast<char*>(text));
  }
}

}  // namespace

OdbcClient::OdbcClient() {
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
  // The ODBC version must be set before a connection handle can be allocated from this
  // environment.
  SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
}

OdbcClient::~OdbcClient() {
  // A connection handle cannot be freed while it is still connected.
  if (connected_) {
    SQLDisconnect(dbc_);
  }
  SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

OdbcOutcome OdbcClient::Connect(int port, const std::string& user, const std::string& password,
                                const std::string& database, int loginTimeoutSeconds,
                                const std::string& extraAttributes) {
  std::string text = "DRIVER=FreeTDS;SERVER=127.0.0.1," + std::to_string(port) + ";UID=" + user +
                     ";PWD=" + password + ";TDS_Version=7.4;ClientCharset=UTF-8";
  if (!database.empty()) {
    text += ";DATABASE=" + database;
  }
  if (!extraAttributes.empty()) {
    text += ";" + extraAttributes;
  }
  // The limit has to be set before connecting. Zero leaves the driver's default, and the number
  // itself travels in the pointer argument.
  if (loginTimeoutSeconds > 0) {
    SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeoutSeconds)), 0);
  }
  OdbcOutcome outcome;
  outcome.code = SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                  static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr,
                                  SQL_DRIVER_NOPROMPT);
  connected_ = SQL_SUCCEEDED(outcome.code);
  // Also run after success, because a login can bring informational messages.
  Collect(SQL_HANDLE_DBC, dbc_, outcome);
  return outcome;
}

OdbcOutcome OdbcClient::Execute(const std::string& sql, int queryTimeoutSeconds) {
  OdbcOutcome outcome;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt);
  if (queryTimeoutSeconds > 0) {
    SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT,
                   reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(queryTimeoutSeconds)), 0);
  }
  std::string text = sql;
  outcome.code = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()),
                               static_cast<SQLINTEGER>(text.size()));
  // Has to come before the next call on this handle, since ODBC then discards the earlier
  // diagnostics.
  Collect(SQL_HANDLE_STMT, stmt, outcome);
  SQLSMALLINT columns = 0;
  if (SQL_SUCCEEDED(outcome.code) && SQL_SUCCEEDED(SQLNumResultCols(stmt, &columns))) {
    // A statement without a result set, such as BACKUP, has zero columns, and fetching from it
    // would be an error.
    while (columns > 0 && SQL_SUCCEEDED(SQLFetch(stmt))) {
      std::vector<std::string> row;
      for (SQLUSMALLINT column = 1; column <= static_cast<SQLUSMALLINT>(columns); ++column) {
        // Holds 511 characters and a terminator; a longer value is cut.
        SQLCHAR value[512] = {};
        SQLLEN indicator = 0;
        SQLGetData(stmt, column, SQL_C_CHAR, value, sizeof value, &indicator);
        // SQL NULL becomes the text "NULL", so a string with that content looks the same to a
        // test.
        row.emplace_back(indicator == SQL_NULL_DATA ? "NULL" : reinterpret_cast<char*>(value));
      }
      outcome.rows.push_back(std::move(row));
    }
  }
  // Also closes the cursor, leaving the connection free for the next statement.
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return outcome;
}

}  // namespace torvane::standin::clients
