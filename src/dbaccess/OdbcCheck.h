#pragma once

#include <string>
#include <vector>

#include "common/Failure.h"
#include "dbaccess/DiagnosticRecord.h"
#include "dbaccess/OdbcHandle.h"

namespace torvane::dbaccess {

// What a failure needs to know besides the records: whose driver spoke, and the password
// attribute exactly as the connection string handed to it writes it ("PWD=..."; empty
// without a password).
struct FailureContext {
  std::string driver;
  std::string passwordAttribute;
};

// The checked helper that every ODBC call goes through: it reads every diagnostic record a
// call leaves and remembers whether any call failed, so that a statement can be read to its
// end before its failure is raised.
class OdbcCheck {
 public:
  explicit OdbcCheck(const FailureContext& context) : context_(context) {}

  SQLRETURN operator()(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle);
  SQLRETURN operator()(SQLRETURN rc, const OdbcHandle& handle) {
    return (*this)(rc, handle.type(), handle.get());
  }

  // A call returned an error, or a record of any call was one.
  bool failed() const noexcept { return failed_; }
  // The last call failed in a way after which the statement has nothing more to give: the
  // link is gone, the time-out struck or the driver refuses the next call.
  bool lastCallEnded() const noexcept { return lastEnded_; }
  Failure failure() const;
  void RaiseIfFailed() const;

 private:
  const FailureContext& context_;
  Diagnostics records_;
  bool failed_ = false;
  bool lastEnded_ = false;
};

// One call checked on its own: raises the failure its records stand for.
SQLRETURN Require(SQLRETURN rc, const OdbcHandle& handle, const FailureContext& context);

}  // namespace torvane::dbaccess
