#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "backup/BackupHost.h"
#include "backup/Clock.h"
#include "backup/FailureHint.h"
#include "common/Failure.h"
#include "dbaccess/Connection.h"
#include "dbaccess/Logins.h"
#include "settings/UserSettings.h"
#include "settings/modRegistro.h"

namespace torvane::backup {

// Long enough for the server to write a large database to a slow disk.
inline constexpr int kBackupCommandTimeoutSeconds = 2000;

// The backup run that the dialog's Aceptar starts, written against its host so that it runs
// before and without the dialog.
class BackupRun {
 public:
  // commandTimeoutSeconds exists so that tests can see a time-out without waiting half an
  // hour; the program always uses the default.
  BackupRun(BackupHost& host, const settings::modRegistro& registro,
            const settings::UserSettings& userSettings, dbaccess::ConnectionFactory& connections,
            const Clock& clock, dbaccess::LoginSource logins, std::string applicationName,
            int commandTimeoutSeconds = kBackupCommandTimeoutSeconds);

  // Stores the destination folder for the user; connects with the primary login, and with the
  // fallback login if any step of that attempt failed; has the server write the backup into
  // the destination under a dated name (a time-out of the given seconds); stores provider,
  // database and server for the installation; then reports success (a box, or a log line when
  // unattended), or the first failure in an error box. No failure leaves it. Returns true when
  // the run ended without an error report, which the program turns into its exit status: a
  // failure reported after the server made the backup (the connection values could not be
  // stored) still counts as a failure, since the report is what the operator or the scheduler
  // sees.
  bool Run();

  // Stops the run's backup statement (or its check) on the server: the statement fails, and
  // the run reports the cancel instead of that failure and stores nothing. For the window's
  // Cancelar while Run is under way, from any thread.
  void Cancel();

 private:
  bool FirstAttempt(std::unique_ptr<dbaccess::Connection>& connection,
                    const std::string& connectionString);
  void OpenConnection(dbaccess::Connection& connection, const std::string& connectionString);
  // Runs the statement while a second connection reports the server's progress to the host.
  void RunWithProgress(dbaccess::Connection& connection, const std::string& statement,
                       std::string connectionString, const std::string& database);
  // Checks the set just written, the last one of the database in the file; a set that fails
  // the check is the server's failure, as the backup's own would be.
  void VerifyBackup(dbaccess::Connection& connection, const std::string& target,
                    const std::string& database);
  void StoreConnectionValues();
  void ReportError(const Failure& failure, HintContext hint, dbaccess::Connection* connection);
  static std::optional<std::string> ServiceAccount(dbaccess::Connection& connection);
  static bool EncryptionDeclined(const dbaccess::EncryptionTexts& texts);
  // Runs the statement through the host, unless a cancel came first; Cancel reaches it.
  void RunCancellable(dbaccess::Connection& connection, const std::function<void()>& statement);

  BackupHost& host_;
  const settings::modRegistro& registro_;
  const settings::UserSettings& userSettings_;
  dbaccess::ConnectionFactory& connections_;
  const Clock& clock_;
  dbaccess::LoginSource logins_;
  std::string applicationName_;
  int commandTimeoutSeconds_;
  std::atomic<bool> cancelRequested_ = false;
  std::mutex runningMutex_;
  dbaccess::Connection* running_ = nullptr;
};

}  // namespace torvane::backup
