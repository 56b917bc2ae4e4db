#pragma once

#include <functional>
#include <optional>
#include <string>

namespace torvane::dbaccess {

struct Login {
  std::string user;
  std::string password;
};

struct Logins {
  Login primary;   // user "sa" unless configured
  Login fallback;  // user "sistema" unless configured
};

// Where the run takes its logins from when it needs them; raises a Failure when the
// configured credentials cannot be used (for instance a credentials file others can read).
using LoginSource = std::function<Logins()>;

// The logins configured by the environment: $TORVANE_PRIMARY_USER, $TORVANE_FALLBACK_USER,
// $TORVANE_PRIMARY_PASSWORD, $TORVANE_FALLBACK_PASSWORD, or the credentials file named by
// $TORVANE_CREDENTIALS, whose entries take the place of the variables'. There is no
// built-in password: one that is not configured is empty.
Logins LoadLogins();

// The same from another source of variables; std::nullopt for one that is not set.
using Environment = std::function<std::optional<std::string>(const std::string&)>;
Logins LoadLoginsFrom(const Environment& environment);

}  // namespace torvane::dbaccess
