#pragma once

#include <cstdint>

namespace torvane::dbaccess {

// The numbers and texts with which ADO and its OLE DB providers report the same conditions,
// so that an operator or a support note that knows them recognises them here too.

inline constexpr const char* kAdoConnectionSource = "ADODB.Connection";
inline constexpr const char* kAdoRecordsetSource = "ADODB.Recordset";

// E_FAIL: what ADO shows for an unreachable server or a broken connection.
inline constexpr std::int32_t kErrorUnspecified = -2147467259;
inline constexpr const char* kUnspecifiedText = "Unspecified error";
// DB_E_ABORTLIMITREACHED: a query or login time-out.
inline constexpr std::int32_t kErrorTimeout = -2147217871;
// ODBC's own text (SQLSTATE HYT00) for a login that ran out of time.
inline constexpr const char* kLoginTimeoutText = "Login timeout expired";

// adErrProviderNotFound (3706).
inline constexpr std::int32_t kErrorProviderNotFound = -2146824582;
inline constexpr const char* kProviderNotFoundText =
    "Provider cannot be found. It may not be properly installed.";

// Without a provider ADO falls back to its ODBC provider, which finds no data source name.
inline constexpr const char* kNoDefaultDriverText =
    "Data source name not found and no default driver specified";
inline constexpr const char* kOdbcProviderSource = "Microsoft OLE DB Provider for ODBC Drivers";

// ODBC's own text (SQLSTATE 01S00) for a value that the driver cannot be given.
inline constexpr const char* kInvalidAttributeText = "Invalid connection string attribute";
// In place of a driver's message that repeats the connection string, password included.
inline constexpr const char* kEchoWithheldText =
    "The driver's message repeated the connection string and is not shown";
// ODBC's own text (SQLSTATE HY090) for a string too long for the call.
inline constexpr const char* kInvalidLengthText = "Invalid string or buffer length";

// DB_E_BADINITSTRING, raised by the OLE DB service components.
inline constexpr std::int32_t kErrorBadInitString = -2147217805;
inline constexpr const char* kBadInitStringText =
    "Format of the initialization string does not conform to the OLE DB specification.";
inline constexpr const char* kServiceComponentsSource = "Microsoft OLE DB Service Components";

// adErrObjectClosed (3704) and adErrObjectOpen (3705).
inline constexpr std::int32_t kErrorObjectClosed = -2146824584;
inline constexpr const char* kObjectClosedText =
    "Operation is not allowed when the object is closed.";
inline constexpr std::int32_t kErrorObjectOpen = -2146824583;
inline constexpr const char* kObjectOpenText = "Operation is not allowed when the object is open.";

// adErrInvalidArgument (3001).
// adErrOperationCancelled (3712): a statement stopped by Cancel.
inline constexpr std::int32_t kErrorOperationCancelled = -2146824576;
inline constexpr const char* kOperationCancelledText = "Operation has been cancelled by the user.";

inline constexpr std::int32_t kErrorInvalidArgument = -2146825287;
inline constexpr const char* kInvalidArgumentText =
    "Arguments are of the wrong type, are out of acceptable range, or are in conflict with one "
    "another.";

// adErrNoCurrentRecord (3021) and adErrItemNotFound (3265).
inline constexpr std::int32_t kErrorNoCurrentRecord = -2146825267;
inline constexpr const char* kNoCurrentRecordText =
    "Either BOF or EOF is True, or the current record has been deleted. Requested operation "
    "requires a current record.";
inline constexpr std::int32_t kErrorItemNotFound = -2146825023;
inline constexpr const char* kItemNotFoundText =
    "Item cannot be found in the collection corresponding to the requested name or ordinal.";

}  // namespace torvane::dbaccess
