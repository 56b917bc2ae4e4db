#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/Wipe.h"

namespace torvane::dbaccess {

// Where a login was configured, so that a refusal can say where to correct it.
enum class LoginOriginKind {
  BuiltIn,      // neither a variable nor a file names it: the default user, no password
  Variables,    // $TORVANE_PRIMARY_* or $TORVANE_FALLBACK_*
  NamedFile,    // the credentials file that $TORVANE_CREDENTIALS names
  UserFile,     // the per-user default credentials file
  MachineFile,  // the machine-wide default credentials file
};

struct LoginOrigin {
  LoginOriginKind kind = LoginOriginKind::BuiltIn;
  std::string path;  // the credentials file, for the file kinds
};

struct Login {
  std::string user;
  std::string password;
  LoginOrigin origin{};

  // Every copy of a login wipes its password when it goes.
  ~Login() { Wipe(password); }
};

// The encryption settings as written (see ParseEncryptionSettings); std::nullopt for one
// that is not set.
struct EncryptionTexts {
  std::optional<std::string> encrypt;
  std::optional<std::string> trustServerCertificate;
  std::optional<std::string> caFile;
};

struct Logins {
  Login primary;   // user "sa" unless configured
  Login fallback;  // user "sistema" unless configured
  // Configured beside the logins: $TORVANE_ENCRYPT, $TORVANE_TRUST_SERVER_CERTIFICATE and
  // $TORVANE_CA_FILE, or the [connection] section of the credentials file.
  EncryptionTexts encryption{};
  // Whether the backup is checked once written, as written: $TORVANE_VERIFY_BACKUP or the
  // key verify of the [backup] section; std::nullopt when not set.
  std::optional<std::string> verifyBackup{};
};

// Where the run takes its logins from when it needs them; raises a Failure when the
// configured credentials cannot be used (for instance a credentials file others can read).
using LoginSource = std::function<Logins()>;

// The logins configured by the environment: $TORVANE_PRIMARY_USER, $TORVANE_FALLBACK_USER,
// $TORVANE_PRIMARY_PASSWORD, $TORVANE_FALLBACK_PASSWORD, then a credentials file whose entries
// take the place of the variables': the one named by $TORVANE_CREDENTIALS or, when that is
// unset, the first that exists of the per-user and the machine-wide default file. There is no
// built-in password: one that is not configured is empty.
Logins LoadLogins();

// The same from another source of variables; std::nullopt for one that is not set.
using Environment = std::function<std::optional<std::string>(const std::string&)>;

// The default credentials files, in the order they are looked for; an empty path is none.
struct CredentialsLocations {
  std::string perUser;      // only its owner may read it
  std::string machineWide;  // root's, readable by its group
};

// $XDG_CONFIG_HOME/torvane-copia/credenciales.ini (~/.config when that is unset or relative)
// and /etc/torvane-copia/credenciales.ini; on Windows the same name under the user's and the
// machine's application-data folders (%APPDATA%, %ProgramData%).
CredentialsLocations DefaultCredentialsLocations(const Environment& environment);

Logins LoadLoginsFrom(const Environment& environment, const CredentialsLocations& defaults = {});

}  // namespace torvane::dbaccess
