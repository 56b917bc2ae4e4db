/*
 * Makes the ODBC environment and the driver list on demand and keeps both under one mutex. The
 * public methods take the lock and then call HandleLocked, which must not lock again because
 * std::mutex is not recursive. Each member is set only after its calls succeed and is not assigned
 * again, so the returned references stay valid after the lock is released.
 */
#include "dbaccess/OdbcEnvironment.h"

#include <utility>

#include "dbaccess/OdbcText.h"

namespace torvane::dbaccess {

const OdbcHandle& OdbcEnvironment::Handle(const FailureContext& context) {
  const std::lock_guard lock(mutex_);
  return HandleLocked(context);
}

const std::vector<std::string>& OdbcEnvironment::InstalledDrivers(const FailureContext& context) {
  const std::lock_guard lock(mutex_);
  if (drivers_) return *drivers_;
  const OdbcHandle& environment = HandleLocked(context);
  std::vector<std::string> names;
  OdbcCheck check(context);
  std::string name;
  for (SQLUSMALLINT direction = SQL_FETCH_FIRST;
       SQL_SUCCEEDED(check(odbc_text::Driver(environment.get(), direction, name), environment));
       direction = SQL_FETCH_NEXT) {
    names.push_back(name);
  }
  // The loop stops at the end of the list and at an error alike; this must come before the names
  // are cached, or a partial list would be kept.
  check.RaiseIfFailed();
  drivers_ = std::move(names);
  return *drivers_;
}

// Once made, the handle stays as long as the environment.
const OdbcHandle& OdbcEnvironment::HandleLocked(const FailureContext& context) {
  if (handle_) return handle_;
  SQLHANDLE handle = SQL_NULL_HANDLE;
  Require(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle), OdbcHandle(), context);
  // Owned before the next call, so that a failure to set the version frees the handle. ODBC
  // requires the version before any connection is allocated.
  OdbcHandle environment(SQL_HANDLE_ENV, handle);
  Require(SQLSetEnvAttr(environment.get(), SQL_ATTR_ODBC_VERSION,
                        reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_OV_ODBC3)), 0),
          environment, context);
  handle_ = std::move(environment);
  return handle_;
}

}  // namespace torvane::dbaccess
