/*
 * Joins the fixed Spanish texts with a failure, a percentage or a path into the strings a backup
 * run shows or logs.
 */
#include "backup/BackupMessages.h"

namespace torvane::backup {

std::string ErrorReportText(const Failure& failure, const std::optional<std::string>& hint) {
  std::string text = std::string(kErrorReportHeading) + "\r\n" + failure.description() + " (" +
                     std::to_string(failure.number()) + ")\r\n" + failure.source();
  // Without a hint the text ends at the source, with no trailing line break.
  if (hint) text += "\r\n" + *hint;
  return text;
}

std::string ProgressText(int percent) {
  return "Copia en curso: " + std::to_string(percent) + " %";
}

std::string UnattendedSuccessText(const std::string& target) {
  return std::string(kBackupSucceeded) + ": " + target;
}

}  // namespace torvane::backup
