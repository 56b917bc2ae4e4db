#include "backup/BackupMessages.h"

namespace torvane::backup {

std::string ErrorReportText(const Failure& failure) {
  return "Se obtuvo el siguiente error: \r\n" + failure.description() + " (" +
         std::to_string(failure.number()) + ")\r\n" + failure.source();
}

}  // namespace torvane::backup
