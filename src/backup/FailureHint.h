#pragma once

#include <optional>
#include <string>

#include "common/Failure.h"
#include "dbaccess/Logins.h"

namespace torvane::backup {

// Where the run was when the failure came: opening the connection or running the backup
// statement. The same number can mean different things in each (-2147467259 is an
// unreachable server at the first, a connection broken off at the second).
enum class FailedStep { Other, Connecting, Statement };

// What the hint may name besides the failure itself.
struct HintContext {
  FailedStep step = FailedStep::Other;
  std::string server;
  std::string database;
  std::string destination;
  // The login of the attempt whose failure the report shows.
  std::string user;
  dbaccess::LoginOrigin origin;
  // The account the SQL Server service runs as, when the server told it.
  std::optional<std::string> serviceAccount;
  // The settings said no encryption, which a server that forces it refuses as if it were
  // not there.
  bool encryptionDeclined = false;
};

// The operator's next step for a failure whose usual cause is known, in Spanish; std::nullopt
// for any other failure, which the report then shows alone.
std::optional<std::string> FailureHint(const Failure& failure, const HintContext& context);

// Whether the hint for this failure names the account the SQL Server service runs as, which
// the run then asks the server for.
bool HintNamesServiceAccount(const Failure& failure);

// The operating-system error inside a 3201 ("... Operating system error 5(Access is
// denied.)."), or std::nullopt when the text carries none.
std::optional<int> OperatingSystemError(const std::string& description);

}  // namespace torvane::backup
