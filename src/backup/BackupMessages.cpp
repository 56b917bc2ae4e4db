#include "backup/BackupMessages.h"

namespace torvane::backup {

std::string ErrorReportText(const Failure& failure) {
  return std::string(kErrorReportHeading) + "\r\n" + failure.description() + " (" +
         std::to_string(failure.number()) + ")\r\n" + failure.source();
}

}  // namespace torvane::backup
