/*
 * Loads the logins and keeps their encryption settings under a mutex for later callers.
 */
#include "app/CredentialsReading.h"

namespace torvane::app {

dbaccess::Logins CredentialsReading::Read() {
  dbaccess::Logins logins = dbaccess::LoadLogins();
  // Locked only after the load, so Encryption() never waits for it.
  const std::lock_guard<std::mutex> lock(mutex_);
  latest_ = logins.encryption;
  return logins;
}

dbaccess::EncryptionTexts CredentialsReading::Encryption() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (latest_) return *latest_;
  }
  return dbaccess::LoadLogins().encryption;
}

}  // namespace torvane::app
