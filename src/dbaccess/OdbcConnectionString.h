#pragma once

#include <string>

#include "dbaccess/OleDbConnectionString.h"

namespace torvane::dbaccess {

// The value as an ODBC connection string takes it: in braces, with "}" doubled, whenever it
// could otherwise end its attribute early or lose blanks, so that no value can add or change
// an attribute.
std::string QuoteOdbcValue(const std::string& value);

// True for the FreeTDS driver, by its registered name or its library's file name.
bool IsFreeTdsDriver(const std::string& driver);

// The server name in the form the driver understands. FreeTDS knows neither the "tcp:"
// prefix nor "(local)" and "."; it resolves "host\instance" itself.
std::string ServerForDriver(const std::string& server, const std::string& driver);

// The ODBC connection string for the SQL Server provider's attributes, every value quoted;
// extraAttributes (the operator's own, already in ODBC form) follow at the end.
std::string BuildOdbcConnectionString(const OleDbConnectionString& attributes,
                                      const std::string& driver,
                                      const std::string& extraAttributes);

}  // namespace torvane::dbaccess
