#pragma once

#include <optional>
#include <string>

namespace torvane::backup {

// Whether the run checks the copy it made: "yes" or "true" ask for it, "no", "false" or no
// setting leave the backup as it is (letter case and blanks ignored). Raises a Failure naming
// the setting and its values for anything else.
bool VerifyBackupRequested(const std::optional<std::string>& setting);

}  // namespace torvane::backup
