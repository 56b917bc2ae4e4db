#pragma once

#include <optional>
#include <string>

#include "dbaccess/DiagnosticRecord.h"
#include "dbaccess/OdbcHeaders.h"

namespace torvane::dbaccess {

class OdbcCheck;

// The ODBC calls that carry text, taking and giving UTF-8. Here the narrow entry points take
// UTF-8 as they stand (unixODBC with FreeTDS set to a UTF-8 client charset); Windows gets the
// wide ones, since its narrow ones speak the ANSI code page (and Wine's abort on them).
namespace odbc_text {

SQLRETURN DriverConnect(SQLHDBC connection, const std::string& connectionString);
SQLRETURN ExecDirect(SQLHSTMT statement, const std::string& text);
// SQL_NO_DATA once past the last record.
SQLRETURN DiagnosticAt(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number,
                       DiagnosticRecord& record);
SQLRETURN Driver(SQLHENV environment, SQLUSMALLINT direction, std::string& name);
SQLRETURN ColumnName(SQLHSTMT statement, SQLUSMALLINT column, std::string& name);
// The whole value of the column in the current row, std::nullopt for a null; every piece
// read goes through check.
SQLRETURN ColumnText(SQLHSTMT statement, SQLUSMALLINT column, std::optional<std::string>& value,
                     OdbcCheck& check);

}  // namespace odbc_text
}  // namespace torvane::dbaccess
