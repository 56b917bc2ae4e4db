/*
 * Reads an optional setting as yes or no and raises a Failure for any other word.
 */
#include "backup/VerifySetting.h"

#include "backup/BackupMessages.h"
#include "common/Failure.h"
#include "common/Text.h"
#include "dbaccess/ConnectionMessages.h"

namespace torvane::backup {

bool VerifyBackupRequested(const std::optional<std::string>& setting) {
  if (!setting) return false;
  const std::string word = AsciiLower(TrimBlanks(*setting));
  // A setting of blanks alone counts as absent.
  if (word.empty() || word == "no" || word == "false") return false;
  if (word == "yes" || word == "true") return true;
  // Quotes the setting as written, before trimming and lower-casing.
  throw Failure(dbaccess::kErrorInvalidSetting, std::string(kVerifyValueText) + *setting + ".",
                dbaccess::kSettingsSource);
}

}  // namespace torvane::backup
