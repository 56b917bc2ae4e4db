/*
 * Wraps the ODBC calls that take or return text, converting between UTF-8 and UTF-16 around each
 * one. Inputs are converted into a local string that outlives the call; outputs land in a buffer
 * whose reported length is checked against its capacity before conversion. Names are read once
 * into a fixed buffer, diagnostics are read again when the buffer is too small, and column values
 * are gathered piece by piece. Most failures are left to the caller as the return code, while
 * ColumnText passes each read through check.
 */
#include "dbaccess/OdbcText.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "common/Wipe.h"
#include "dbaccess/OdbcCheck.h"
#include "dbaccess/WideText.h"

namespace torvane::dbaccess::odbc_text {

namespace {

// The pointer casts below rely on the two types having the same size.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC's wide text is UTF-16 here");

std::u16string ToUnits(const std::string& text) {
  return ToUtf16(text);
}

std::string FromUnits(const SQLWCHAR* units, std::size_t count) {
  return ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(units), count));
}

SQLWCHAR* In(std::u16string& units) {
  return reinterpret_cast<SQLWCHAR*>(units.data());
}

// ODBC takes these lengths as signed 16-bit numbers; without the cap a larger size could turn
// negative.
SQLSMALLINT SmallLength(std::size_t units) {
  return static_cast<SQLSMALLINT>(std::min<std::size_t>(units, 0x7FFF));
}

// A length that the driver reported, as a count of units, never beyond the buffer.
std::size_t Units(SQLLEN bytesOrUnits, std::size_t unitSize, std::size_t capacity) {
  // Negative lengths are ODBC's markers, not sizes, and count as nothing. Ten bytes with a unit
  // size of 2 are five units; lengths already in units pass 1.
  const std::size_t count =
      bytesOrUnits < 0 ? 0 : static_cast<std::size_t>(bytesOrUnits) / unitSize;
  return std::min(count, capacity);
}

}  // namespace

SQLRETURN DriverConnect(SQLHDBC connection, const std::string& connectionString) {
  auto units = ToUnits(connectionString);
  // The connection string holds the password, so its UTF-16 copy is wiped on every way out.
  const WipeOnExit wipeUnits(units);
  SQLSMALLINT outLength = 0;
  // With SQL_DRIVER_NOPROMPT, missing information makes the call fail rather than open a dialog.
  return SQLDriverConnectW(connection, nullptr, In(units), SmallLength(units.size()), nullptr, 0,
                           &outLength, SQL_DRIVER_NOPROMPT);
}

SQLRETURN ExecDirect(SQLHSTMT statement, const std::string& text) {
  auto units = ToUnits(text);
  return SQLExecDirectW(statement, In(units), static_cast<SQLINTEGER>(units.size()));
}

SQLRETURN DiagnosticAt(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number,
                       DiagnosticRecord& record) {
  // Five characters of SQLSTATE and a NUL.
  SQLWCHAR state[6] = {};
  SQLINTEGER native = 0;
  std::vector<SQLWCHAR> message(1024);
  SQLSMALLINT length = 0;
  for (;;) {
    const SQLRETURN rc = SQLGetDiagRecW(type, handle, number, state, &native, message.data(),
                                        SmallLength(message.size()), &length);
    if (!SQL_SUCCEEDED(rc)) return rc;
    const auto needed = static_cast<std::size_t>(length < 0 ? 0 : length);
    // The length excludes the NUL, so a message that exactly equals the buffer's size was cut. At
    // 1500 units the first read falls short, the buffer grows to 1501 and the same record is read
    // again; at 0x7FFF units the text is accepted as cut.
    if (needed < message.size() || message.size() >= 0x7FFF) {
      record.state = FromUnits(state, 5);
      record.native = native;
      record.message = FromUnits(message.data(), std::min(needed, message.size() - 1));
      return SQL_SUCCESS;
    }
    message.resize(std::min<std::size_t>(needed + 1, 0x7FFF));
  }
}

SQLRETURN Driver(SQLHENV environment, SQLUSMALLINT direction, std::string& name) {
  std::vector<SQLWCHAR> description(512);
  SQLSMALLINT length = 0;
  SQLSMALLINT attributesLength = 0;
  const SQLRETURN rc =
      SQLDriversW(environment, direction, description.data(), SmallLength(description.size()),
                  &length, nullptr, 0, &attributesLength);
  if (SQL_SUCCEEDED(rc)) {
    // A longer name is cut by the driver but reported at full length, so the count is held to the
    // 511 units before the NUL.
    name = FromUnits(description.data(), Units(length, 1, description.size() - 1));
  }
  return rc;
}

SQLRETURN ColumnName(SQLHSTMT statement, SQLUSMALLINT column, std::string& name) {
  std::vector<SQLWCHAR> buffer(256);
  SQLSMALLINT length = 0;
  SQLSMALLINT dataType = 0;
  SQLULEN size = 0;
  SQLSMALLINT digits = 0;
  SQLSMALLINT nullable = 0;
  const SQLRETURN rc = SQLDescribeColW(statement, column, buffer.data(), SmallLength(buffer.size()),
                                       &length, &dataType, &size, &digits, &nullable);
  if (SQL_SUCCEEDED(rc)) name = FromUnits(buffer.data(), Units(length, 1, buffer.size() - 1));
  return rc;
}

// The units of one piece of a long value.
constexpr std::size_t kPieceUnits = 4096;

SQLRETURN ColumnText(SQLHSTMT statement, SQLUSMALLINT column, std::optional<std::string>& value,
                     OdbcCheck& check, std::vector<SQLWCHAR>& buffer) {
  // Only ever grown, so a buffer that an earlier row used is taken as it is.
  if (buffer.size() < kPieceUnits) buffer.resize(kPieceUnits);
  // Pieces join as units, so that no character split between two of them is lost; a value
  // that comes in one piece is converted from the buffer itself.
  std::vector<SQLWCHAR> whole;
  for (;;) {
    SQLLEN indicator = 0;
    // SQLGetData counts in bytes, unlike the calls above, which count characters.
    const auto capacityBytes = static_cast<SQLLEN>(buffer.size() * sizeof(SQLWCHAR));
    const SQLRETURN rc =
        check(SQLGetData(statement, column, SQL_C_WCHAR, buffer.data(), capacityBytes, &indicator),
              SQL_HANDLE_STMT, statement);
    // Repeated calls for one column continue where the last stopped; this code says that nothing
    // is left, and the pieces gathered so far are the value.
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) return rc;
    if (indicator == SQL_NULL_DATA) {
      value.reset();
      return rc;
    }
    // Every piece but the last fills the buffer up to its terminating NUL.
    const std::size_t room = buffer.size() - 1;
    // The indicator tells what remained before this read. For 5000 units in a buffer of 4096, the
    // first read reports 10000 bytes and yields 4095 units; the second reports 1810 bytes, 905
    // units, which fit and end the value. SQL_NO_TOTAL means that more follows.
    const bool last =
        indicator != SQL_NO_TOTAL && static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR) <= room;
    const std::size_t count = last ? Units(indicator, sizeof(SQLWCHAR), room) : room;
    if (last && whole.empty()) {
      value = FromUnits(buffer.data(), count);
      return SQL_SUCCESS;
    }
    whole.insert(whole.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count));
    if (last) break;
  }
  value = FromUnits(whole.data(), whole.size());
  return SQL_SUCCESS;
}

}  // namespace torvane::dbaccess::odbc_text
