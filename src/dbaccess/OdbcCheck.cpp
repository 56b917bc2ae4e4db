/*
 * Gathers the diagnostics of a series of ODBC calls and keeps two verdicts: a failure, which
 * sticks, and whether the latest call ended the statement, which starts afresh with each call. A
 * caller can thus read all results first and then have RaiseIfFailed throw one Failure made from
 * all the records.
 */
#include "dbaccess/OdbcCheck.h"

#include "dbaccess/OdbcFailure.h"
#include "dbaccess/OdbcText.h"

namespace torvane::dbaccess {

namespace {

bool EndsStatement(const DiagnosticRecord& record) {
  const std::string_view state = record.state;
  return state == "08S01" || state == "08001" || state == "08003" || state.substr(0, 3) == "HYT" ||
         state == "HY008" || state == "HY010";
}

}  // namespace

SQLRETURN OdbcCheck::operator()(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle) {
  lastEnded_ = false;
  if (rc == SQL_SUCCESS || rc == SQL_NO_DATA) return rc;
  const std::size_t first = records_.size();
  if (rc == SQL_SUCCESS_WITH_INFO || rc == SQL_ERROR) {
    DiagnosticRecord record;
    // Diagnostic records are numbered from 1; the first number without a record ends the loop.
    for (SQLSMALLINT number = 1;
         SQL_SUCCEEDED(odbc_text::DiagnosticAt(type, handle, number, record)); ++number) {
      records_.push_back(record);
    }
  }
  // A code such as SQL_INVALID_HANDLE leaves no records and still counts as a failure.
  bool newError = rc != SQL_SUCCESS_WITH_INFO;
  // An error without any record counts as the end, or the loop in OdbcConnection::Execute might go
  // on calling without progress.
  bool ended = rc != SQL_SUCCESS_WITH_INFO && records_.size() == first;
  for (std::size_t i = first; i < records_.size(); ++i) {
    // A call that succeeded with information still fails the check when one of its records is of
    // an error class.
    newError = newError || IsError(records_[i]);
    ended = ended || (rc == SQL_ERROR && EndsStatement(records_[i]));
  }
  failed_ = failed_ || newError;
  lastEnded_ = ended;
  return rc;
}

Failure OdbcCheck::failure() const {
  return FailureFromDiagnostics(records_, context_.driver, context_.passwordAttribute);
}

void OdbcCheck::RaiseIfFailed() const {
  if (failed_) throw failure();
}

SQLRETURN Require(SQLRETURN rc, const OdbcHandle& handle, const FailureContext& context) {
  OdbcCheck check(context);
  check(rc, handle);
  check.RaiseIfFailed();
  return rc;
}

}  // namespace torvane::dbaccess
