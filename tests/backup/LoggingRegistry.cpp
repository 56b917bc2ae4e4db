/*
 * Hands registry calls to the wrapped registry and returns its result codes unchanged, adding a
 * log entry only for key creations and value writes. Opens, queries and closes leave no entry, so
 * they do not disturb a test that compares the log.
 */
#include "LoggingRegistry.h"

namespace torvane::backup {

long LoggingRegistry::RegOpenKey(settings::RegistryHandle root, const std::string& subKey,
                                 settings::RegistryHandle* result) {
  return inner_.RegOpenKey(root, subKey, result);
}

long LoggingRegistry::RegQueryValueEx(settings::RegistryHandle key, const std::string& valueName,
                                      std::uint32_t* type, std::uint8_t* data,
                                      std::uint32_t* dataSize) {
  return inner_.RegQueryValueEx(key, valueName, type, data, dataSize);
}

long LoggingRegistry::RegCreateKey(settings::RegistryHandle root, const std::string& subKey,
                                   settings::RegistryHandle* result) {
  // Logged before the inner call, so the attempt is recorded even when the creation fails.
  log_->Add("CreateKey(" + subKey + ")");
  return inner_.RegCreateKey(root, subKey, result);
}

long LoggingRegistry::RegSetValueEx(settings::RegistryHandle key, const std::string& valueName,
                                    std::uint32_t type, const std::uint8_t* data,
                                    std::uint32_t dataSize) {
  // The entry holds neither key nor data: writes of one name under two keys look alike.
  log_->Add("SetValue(" + valueName + ")");
  return inner_.RegSetValueEx(key, valueName, type, data, dataSize);
}

long LoggingRegistry::RegCloseKey(settings::RegistryHandle key) {
  return inner_.RegCloseKey(key);
}

}  // namespace torvane::backup
