/*
 * Works out how long an unattended run may last and builds the failure and the reporter that a
 * watchdog needs when the run exceeds it.
 */
#include "app/RunWatchdog.h"

#include <string>

#include "app/ProgramMessages.h"
#include "backup/BackupMessages.h"
#include "backup/BackupRun.h"
#include "common/ApplicationName.h"
#include "common/StandardError.h"
#include "dbaccess/AdoErrors.h"
#include "dbaccess/OdbcSettings.h"

namespace torvane::app {

namespace {

constexpr int kOtherWorkSeconds = 60;

}  // namespace

std::chrono::seconds UnattendedRunLimit() {
  // The login limit and its margin count twice, the backup's once, so a longer time-out lengthens
  // the whole limit by itself.
  return std::chrono::seconds(
      2 * (dbaccess::kLoginTimeoutSeconds + dbaccess::kLoginHangMarginSeconds) +
      backup::kBackupCommandTimeoutSeconds + dbaccess::kStatementHangMarginSeconds +
      kOtherWorkSeconds);
}

HangReport StandardErrorHangReport() {
  return [](const Failure& failure) {
    WriteToStandardError(ApplicationName(), backup::ErrorReportText(failure), MessageIcon::Error);
  };
}

Failure UnattendedRunHang() {
  // The text quotes the computed limit, so the two cannot disagree.
  return Failure(dbaccess::kErrorTimeout,
                 kRunHangText + std::to_string(UnattendedRunLimit().count()) + kRunHangEndText,
                 ApplicationName());
}

}  // namespace torvane::app
