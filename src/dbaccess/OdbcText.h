#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dbaccess/DiagnosticRecord.h"
#include "dbaccess/OdbcHeaders.h"

namespace torvane::dbaccess {

class OdbcCheck;

// The ODBC calls that carry text, taking and giving UTF-8. They go through the wide (UTF-16)
// entry points everywhere: Windows' narrow ones speak the ANSI code page (and Wine's abort),
// and FreeTDS reads the user, password and database of a narrow connection string as
// ISO-8859-1 whatever its ClientCharset says, so that any letter beyond ASCII arrives garbled.
namespace odbc_text {

SQLRETURN DriverConnect(SQLHDBC connection, const std::string& connectionString);
SQLRETURN ExecDirect(SQLHSTMT statement, const std::string& text);
// SQL_NO_DATA once past the last record.
SQLRETURN DiagnosticAt(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number,
                       DiagnosticRecord& record);
SQLRETURN Driver(SQLHENV environment, SQLUSMALLINT direction, std::string& name);
SQLRETURN ColumnName(SQLHSTMT statement, SQLUSMALLINT column, std::string& name);
// The whole value of the column in the current row, std::nullopt for a null; every piece
// read goes through check. The buffer is the column's own, kept from row to row, so that a
// result of many rows does not allocate and clear a new one for every value.
SQLRETURN ColumnText(SQLHSTMT statement, SQLUSMALLINT column, std::optional<std::string>& value,
                     OdbcCheck& check, std::vector<SQLWCHAR>& buffer);

}  // namespace odbc_text
}  // namespace torvane::dbaccess
