#pragma once

#include <string>

namespace torvane::dbaccess {

// The server name as the driver must be given it to reach what an operator means by it.
// Microsoft's drivers read every form themselves and get the name without surrounding blanks.
// FreeTDS needs more: it knows neither "tcp:", "(local)", "." nor a bracketed IPv6 address, and
// without a port or an instance it refuses the name instead of trying 1433, so a default
// instance gets ",1433". It resolves "host\instance" through the SQL Server Browser itself.
// Raises a Failure with a sentence saying how to write a name that no driver form can carry
// (a port that is not a number, a named-pipe prefix for FreeTDS, an unclosed bracket).
std::string ServerForDriver(const std::string& server, const std::string& driver);

}  // namespace torvane::dbaccess
