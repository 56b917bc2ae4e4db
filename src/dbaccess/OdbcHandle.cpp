/*
 * Frees each ODBC handle once: a move leaves null in its source, and reset skips null, so repeated
 * resets and the destructors of moved-from objects do nothing.
 */
#include "dbaccess/OdbcHandle.h"

#include <utility>

namespace torvane::dbaccess {

OdbcHandle::~OdbcHandle() {
  reset();
}

OdbcHandle::OdbcHandle(OdbcHandle&& other) noexcept
    : type_(other.type_), handle_(std::exchange(other.handle_, SQLHANDLE{})) {}

OdbcHandle& OdbcHandle::operator=(OdbcHandle&& other) noexcept {
  // Without this test a self-move would free the handle it keeps.
  if (this != &other) {
    reset();
    type_ = other.type_;
    handle_ = std::exchange(other.handle_, SQLHANDLE{});
  }
  return *this;
}

void OdbcHandle::reset() noexcept {
  if (handle_ != nullptr) SQLFreeHandle(type_, std::exchange(handle_, SQLHANDLE{}));
}

}  // namespace torvane::dbaccess
