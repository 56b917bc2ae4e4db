#pragma once

#include <mutex>
#include <optional>

#include "dbaccess/Logins.h"

namespace torvane::app {

// The credentials, read once for each run's logins. The connections that the run then opens
// (both attempts, the progress poll) take the encryption settings, which stand beside the
// logins, from that same reading instead of reading the file again.
class CredentialsReading {
 public:
  // The run's logins, read now (the program's LoginSource).
  dbaccess::Logins Read();
  // The encryption settings of the latest reading; a reading of their own when none was
  // made yet. Callable from any thread.
  dbaccess::EncryptionTexts Encryption();

 private:
  std::mutex mutex_;
  std::optional<dbaccess::EncryptionTexts> latest_;
};

}  // namespace torvane::app
