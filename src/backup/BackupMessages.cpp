#include "backup/BackupMessages.h"

namespace torvane::backup {

std::string ErrorReportText(const Failure& failure) {
  return std::string(kErrorReportHeading) + "\r\n" + failure.description() + " (" +
         std::to_string(failure.number()) + ")\r\n" + failure.source();
}

std::string ProgressText(int percent) {
  return "Copia en curso: " + std::to_string(percent) + " %";
}

std::string UnattendedSuccessText(const std::string& target) {
  return std::string(kBackupSucceeded) + ": " + target;
}

}  // namespace torvane::backup
