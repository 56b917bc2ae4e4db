#pragma once

#include <string>
#include <vector>

#include "common/Failure.h"
#include "dbaccess/DiagnosticRecord.h"

namespace torvane::dbaccess {

// A driver message split into the components of its bracketed prefixes ("[FreeTDS][SQL
// Server]...") and the text after them.
struct MessageParts {
  std::vector<std::string> components;
  std::string text;
};
MessageParts SplitMessage(const std::string& message);

// The failure that the records of one failed call stand for: the server's cause before its
// summary (3013 after a failed BACKUP, 18456 after a failed database open), any server error
// before the driver's own records, and among those the most specific before the driver's
// closing "Unable to connect to data source". The number is the server's own where the server
// sent one, otherwise ADO's number for the condition; the source is the prefixes' components
// or, without prefixes, the driver's name. A record that repeats passwordAttribute (a driver
// echoing the connection string) is shown by a fixed text only; nothing else is changed,
// since the password reaches nothing but that string, and a search for the password alone
// in other texts would tell where it matches them (a user name, a word of a message).
// Expects at least one record; with none it reports an unspecified failure of the driver.
Failure FailureFromDiagnostics(const Diagnostics& records, const std::string& driver,
                               const std::string& passwordAttribute);

}  // namespace torvane::dbaccess
