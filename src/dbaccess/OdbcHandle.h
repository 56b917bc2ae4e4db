#pragma once

#include "dbaccess/OdbcHeaders.h"

namespace torvane::dbaccess {

// The one owner of an ODBC handle; freeing it cannot fail as far as the owner is concerned.
class OdbcHandle {
 public:
  OdbcHandle() noexcept = default;
  OdbcHandle(SQLSMALLINT type, SQLHANDLE handle) noexcept : type_(type), handle_(handle) {}
  ~OdbcHandle();

  OdbcHandle(OdbcHandle&& other) noexcept;
  OdbcHandle& operator=(OdbcHandle&& other) noexcept;
  OdbcHandle(const OdbcHandle&) = delete;
  OdbcHandle& operator=(const OdbcHandle&) = delete;

  SQLSMALLINT type() const noexcept { return type_; }
  SQLHANDLE get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != nullptr; }
  void reset() noexcept;

 private:
  SQLSMALLINT type_ = SQL_HANDLE_ENV;
  SQLHANDLE handle_ = nullptr;
};

}  // namespace torvane::dbaccess
