#pragma once

#include <chrono>
#include <memory>

namespace torvane::dbaccess {

// Bounds one login as a whole. ODBC's login time-out is the driver's to apply, and FreeTDS
// applies it to each wait for the server: a server that answers one byte at a time would hold
// the login for ever. When the limit passes before the object is dropped, every TCP socket
// that the process opened since the object was made is shut down, which ends the driver's
// wait at once; expired() then says that the login failed for want of time.
//
// On Windows the driver's own login time-out bounds the whole login (Microsoft's drivers count
// it from the start of the attempt), and this object only keeps the interface.
class LoginDeadline {
 public:
  explicit LoginDeadline(std::chrono::milliseconds limit);
  ~LoginDeadline();
  LoginDeadline(const LoginDeadline&) = delete;
  LoginDeadline& operator=(const LoginDeadline&) = delete;

  bool expired() const;

 private:
  struct Watch;
  std::unique_ptr<Watch> watch_;
};

}  // namespace torvane::dbaccess
