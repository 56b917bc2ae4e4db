#include "dbaccess/OdbcConnection.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "common/Failure.h"
#include "common/Text.h"
#include "common/Watchdog.h"
#include "common/Wipe.h"
#include "dbaccess/AdoErrors.h"
#include "dbaccess/BufferedRecordset.h"
#include "dbaccess/ConnectionMessages.h"
#include "dbaccess/DriverChoice.h"
#include "dbaccess/FreeTdsServerSection.h"
#include "dbaccess/LoginDeadline.h"
#include "dbaccess/OdbcCheck.h"
#include "dbaccess/OdbcConnectionString.h"
#include "dbaccess/OdbcEnvironment.h"
#include "dbaccess/OdbcHandle.h"
#include "dbaccess/OdbcText.h"
#include "dbaccess/OleDbConnectionString.h"
#include "dbaccess/ServerName.h"

namespace torvane::dbaccess {

namespace {

constexpr std::size_t kMaxConnectionStringLength = 0x7FFF;

[[noreturn]] void RaiseConnectionError(std::int32_t number, const char* text) {
  throw Failure(number, text, kAdoConnectionSource);
}

// The connection string's Provider value names SQLOLEDB: its ProgID, with or without its
// version (the description test of the dialog's provider list is IsSqlServerProvider).
bool IsSqlOleDbProgId(const std::string& provider) {
  const std::string lower = AsciiLower(provider);
  return lower == "sqloledb" || lower == "sqloledb.1";
}

SQLPOINTER IntegerAttribute(SQLULEN value) {
  return reinterpret_cast<SQLPOINTER>(value);
}

OdbcHandle Allocate(SQLSMALLINT type, const OdbcHandle& parent, const FailureContext& context) {
  SQLHANDLE handle = SQL_NULL_HANDLE;
  Require(SQLAllocHandle(type, parent.get(), &handle), parent, context);
  return OdbcHandle(type, handle);
}

}  // namespace

struct OdbcConnection::Impl {
  Impl(OdbcSettings s, std::shared_ptr<OdbcEnvironment> e)
      : settings(std::move(s)), environment(std::move(e)) {}

  ~Impl() {
    Disconnect();
    Wipe(connectionString);
  }

  void Disconnect() noexcept {
    if (open) SQLDisconnect(connection.get());
    open = false;
    connection.reset();
    Wipe(context.passwordAttribute);
  }

  void RequireClosed() const {
    if (open) RaiseConnectionError(kErrorObjectOpen, kObjectOpenText);
  }

  void RequireOpen() const {
    if (!open) RaiseConnectionError(kErrorObjectClosed, kObjectClosedText);
  }

  std::string ChosenDriver() {
    if (settings.driver) return *settings.driver;
    const auto chosen = ChooseDriver(std::nullopt, environment->InstalledDrivers(context));
    if (!chosen) RaiseConnectionError(kErrorProviderNotFound, kProviderNotFoundText);
    return *chosen;
  }

  void Connect() {
    // As ADO keeps no password once it has opened a connection, the attempt leaves none
    // behind: neither the string it was given nor the attribute that hides a driver's echo of
    // it outlive it, so no copy lives through the backup.
    const WipeOnExit wipeGiven(connectionString);
    OleDbConnectionString attributes = OleDbConnectionString::Parse(connectionString);
    // The copies of the password that the attempt makes are wiped when it ends.
    std::string& password =
        attributes.password ? *attributes.password : attributes.password.emplace();
    const WipeOnExit wipePassword(password);
    const std::string provider = attributes.provider.value_or("");
    if (provider.empty()) {
      throw Failure(kErrorUnspecified, kNoDefaultDriverText, kOdbcProviderSource);
    }
    if (!IsSqlOleDbProgId(provider)) {
      RaiseConnectionError(kErrorProviderNotFound, kProviderNotFoundText);
    }
    context = FailureContext{};

    const OdbcHandle& shared = environment->Handle(context);
    context.driver = ChosenDriver();
    context.passwordAttribute = PasswordAttribute(password, context.driver);
    connection = Allocate(SQL_HANDLE_DBC, shared, context);

    const auto timeout = static_cast<SQLULEN>(std::max(settings.loginTimeoutSeconds, 0));
    Require(
        SQLSetConnectAttr(connection.get(), SQL_ATTR_LOGIN_TIMEOUT, IntegerAttribute(timeout), 0),
        connection, context);
    // ODBC leaves it to the driver which of the two bounds a login that a server accepts and
    // then never answers, and never applies either to a statement; both are set so that every
    // driver ends such an attempt. A driver may refuse these two, which are only wishes.
    OdbcCheck optional(context);
    optional(SQLSetConnectAttr(connection.get(), SQL_ATTR_CONNECTION_TIMEOUT,
                               IntegerAttribute(timeout), 0),
             connection);
    const EncryptionTexts texts = settings.encryption ? settings.encryption() : EncryptionTexts{};
    const EncryptionSettings encryption =
        ParseEncryptionSettings(texts.encrypt, texts.trustServerCertificate, texts.caFile);
    // The driver reads it during the connect call; it is removed when the attempt ends.
    std::optional<FreeTdsServerSection> checkedServer;
    if (IsFreeTdsDriver(context.driver) && encryption.ChecksCertificate()) {
      checkedServer.emplace(ServerForDriver(attributes.server.value_or(""), context.driver),
                            encryption.caFile, context.driver);
    }
    std::string odbcString =
        BuildOdbcConnectionString(attributes, context.driver, settings.extraAttributes, encryption,
                                  checkedServer ? FreeTdsServerSection::Name() : "");
    const WipeOnExit wipeOdbcString(odbcString);
    // The call takes a 16-bit length; cut short, the string would lose its last attributes,
    // which may be the operator's encryption settings.
    if (odbcString.size() > kMaxConnectionStringLength) {
      throw Failure(kErrorUnspecified, kInvalidLengthText, context.driver);
    }
    std::optional<LoginDeadline> deadline;
    std::optional<Watchdog> hang;
    if (timeout > 0) {
      deadline.emplace(std::chrono::seconds(timeout));
      const auto limit = static_cast<int>(timeout) + kLoginHangMarginSeconds;
      hang.emplace(std::chrono::seconds(limit),
                   Failure(kErrorTimeout, kLoginHangText + std::to_string(limit) + kHangEndText,
                           context.driver),
                   settings.hangReport);
    }
    // The watchdog also covers the reading of the driver's messages, until the attempt ends.
    const SQLRETURN rc = odbc_text::DriverConnect(connection.get(), odbcString);
    if (deadline && deadline->expired()) {
      throw Failure(kErrorTimeout, kLoginTimeoutText, context.driver);
    }
    try {
      Require(rc, connection, context);
    } catch (const Failure& failure) {
      // A server's own refusal (a login, a database) says enough; the driver's word that the
      // link failed does not say that it was the encryption asked for.
      const EncryptMode demanded = encryption.EffectiveMode();
      if (demanded == EncryptMode::Optional || demanded == EncryptMode::No ||
          failure.number() != kErrorUnspecified) {
        throw;
      }
      throw EncryptionRefusal(encryption, failure);
    }
    Wipe(context.passwordAttribute);
    open = true;
  }

  // Reads the current result to its end, keeping its rows when asked to.
  void ReadResult(const OdbcHandle& statement, OdbcCheck& check, bool keep,
                  std::optional<BufferedRecordset>& first) {
    SQLSMALLINT columnCount = 0;
    if (!SQL_SUCCEEDED(check(SQLNumResultCols(statement.get(), &columnCount), statement)) ||
        columnCount <= 0) {
      return;
    }
    const auto columns = static_cast<SQLUSMALLINT>(columnCount);
    std::vector<std::string> names(columns);
    if (keep) {
      for (SQLUSMALLINT c = 0; c < columns; ++c) {
        if (!SQL_SUCCEEDED(check(
                odbc_text::ColumnName(statement.get(), static_cast<SQLUSMALLINT>(c + 1), names[c]),
                statement))) {
          return;
        }
      }
    }
    std::vector<BufferedRecordset::Row> rows;
    std::vector<std::vector<SQLWCHAR>> buffers(keep ? columns : 0);
    for (;;) {
      const SQLRETURN rc = check(SQLFetch(statement.get()), statement);
      if (!SQL_SUCCEEDED(rc)) break;
      if (!keep) continue;
      BufferedRecordset::Row row(columns);
      for (SQLUSMALLINT c = 0; c < columns; ++c) {
        const auto column = static_cast<SQLUSMALLINT>(c + 1);
        if (!SQL_SUCCEEDED(
                odbc_text::ColumnText(statement.get(), column, row[c], check, buffers[c])))
          break;
      }
      if (check.lastCallEnded()) break;
      rows.push_back(std::move(row));
    }
    if (keep) first.emplace(std::move(names), std::move(rows));
  }

  OdbcSettings settings;
  std::string connectionString;
  int commandTimeout = kDefaultCommandTimeoutSeconds;
  FailureContext context;
  // Outlives the connection's handle, which is freed first.
  std::shared_ptr<OdbcEnvironment> environment;
  OdbcHandle connection;
  bool open = false;
  // The statement Execute runs, for Cancel on another thread, and a Cancel that came while
  // none ran.
  std::mutex runningMutex;
  SQLHSTMT running = SQL_NULL_HSTMT;
  bool cancelPending = false;
};

OdbcConnection::OdbcConnection(OdbcSettings settings)
    : OdbcConnection(std::move(settings), std::make_shared<OdbcEnvironment>()) {}

OdbcConnection::OdbcConnection(OdbcSettings settings, std::shared_ptr<OdbcEnvironment> environment)
    : impl_(std::make_unique<Impl>(std::move(settings), std::move(environment))) {}

OdbcConnection::~OdbcConnection() = default;
OdbcConnection::OdbcConnection(OdbcConnection&&) noexcept = default;
OdbcConnection& OdbcConnection::operator=(OdbcConnection&&) noexcept = default;

// ADO's Mode is taken but not passed on as SQL_ATTR_ACCESS_MODE: FreeTDS sends the same
// prelogin and login with the attribute as without it (no read-only intent), and a driver
// that did honour it could refuse the BACKUP that runs on a connection opened for reading, as
// SQLOLEDB runs it.
void OdbcConnection::SetMode(int) {
  impl_->RequireClosed();
}

void OdbcConnection::SetConnectionString(const std::string& connectionString) {
  impl_->RequireClosed();
  Wipe(impl_->connectionString);
  impl_->connectionString = connectionString;
}

void OdbcConnection::SetCommandTimeout(int seconds) {
  if (seconds < 0) RaiseConnectionError(kErrorInvalidArgument, kInvalidArgumentText);
  impl_->commandTimeout = seconds;
}

void OdbcConnection::SetConnectionTimeout(int seconds) {
  impl_->RequireClosed();
  if (seconds < 0) RaiseConnectionError(kErrorInvalidArgument, kInvalidArgumentText);
  impl_->settings.loginTimeoutSeconds = seconds;
}

void OdbcConnection::Open() {
  impl_->RequireClosed();
  try {
    impl_->Connect();
  } catch (...) {
    impl_->Disconnect();
    throw;
  }
}

// ADO's options say how to read the text; every statement here is plain text, so they
// change nothing.
std::unique_ptr<Recordset> OdbcConnection::Execute(const std::string& statement, int) {
  Impl& impl = *impl_;
  impl.RequireOpen();
  const OdbcHandle handle = Allocate(SQL_HANDLE_STMT, impl.connection, impl.context);
  // Cleared before the handle is freed.
  struct Running {
    Impl& owner;
    bool cancelled = false;
    Running(Impl& connection, SQLHSTMT statement) : owner(connection) {
      const std::lock_guard lock(owner.runningMutex);
      owner.running = statement;
      cancelled = std::exchange(owner.cancelPending, false);
    }
    ~Running() {
      const std::lock_guard lock(owner.runningMutex);
      owner.running = SQL_NULL_HSTMT;
      owner.cancelPending = false;
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
  } running(impl, handle.get());
  if (running.cancelled) RaiseConnectionError(kErrorOperationCancelled, kOperationCancelledText);
  Require(SQLSetStmtAttr(handle.get(), SQL_ATTR_QUERY_TIMEOUT,
                         IntegerAttribute(static_cast<SQLULEN>(impl.commandTimeout)), 0),
          handle, impl.context);

  // A client that stops reading early makes the server abort a BACKUP, so every result is
  // read to its end, and the statement fails only afterwards.
  std::optional<Watchdog> hang;
  if (impl.commandTimeout > 0) {
    const int limit = impl.commandTimeout + kStatementHangMarginSeconds;
    hang.emplace(std::chrono::seconds(limit),
                 Failure(kErrorTimeout, kStatementHangText + std::to_string(limit) + kHangEndText,
                         impl.context.driver),
                 impl.settings.hangReport);
  }
  OdbcCheck check(impl.context);
  std::optional<BufferedRecordset> first;
  SQLRETURN rc = check(odbc_text::ExecDirect(handle.get(), statement), handle);
  while (!check.lastCallEnded()) {
    if (SQL_SUCCEEDED(rc)) impl.ReadResult(handle, check, !first.has_value(), first);
    if (check.lastCallEnded()) break;
    rc = check(SQLMoreResults(handle.get()), handle);
    if (rc == SQL_NO_DATA) break;
  }
  hang.reset();
  check.RaiseIfFailed();
  if (!first) first.emplace(std::vector<std::string>{}, std::vector<BufferedRecordset::Row>{});
  return std::make_unique<BufferedRecordset>(std::move(*first));
}

// ODBC lets another thread cancel a statement that runs; the lock keeps its handle alive
// until the call is made.
void OdbcConnection::Cancel() {
  Impl& impl = *impl_;
  const std::lock_guard lock(impl.runningMutex);
  if (impl.running != SQL_NULL_HSTMT) {
    SQLCancel(impl.running);
  } else {
    impl.cancelPending = true;
  }
}

int OdbcConnection::State() const {
  return impl_->open ? kStateOpen : kStateClosed;
}

void OdbcConnection::Close() {
  Impl& impl = *impl_;
  impl.RequireOpen();
  const SQLRETURN rc = SQLDisconnect(impl.connection.get());
  OdbcCheck check(impl.context);
  check(rc, impl.connection);
  impl.open = false;
  impl.Disconnect();
  check.RaiseIfFailed();
}

}  // namespace torvane::dbaccess
