#include "LoggingRegistry.h"

namespace torvane::backup {

namespace {

constexpr long kErrorAccessDenied = 5;

}  // namespace

long LoggingRegistry::RegOpenKey(settings::RegistryHandle root, const std::string& subKey,
                                 settings::RegistryHandle* result) {
  const long status = inner_.RegOpenKey(root, subKey, result);
  if (root == refusedRoot_ && status == settings::kErrorSuccess) refusedHandles_.insert(*result);
  return status;
}

long LoggingRegistry::RegQueryValueEx(settings::RegistryHandle key, const std::string& valueName,
                                      std::uint32_t* type, std::uint8_t* data,
                                      std::uint32_t* dataSize) {
  return inner_.RegQueryValueEx(key, valueName, type, data, dataSize);
}

long LoggingRegistry::RegCreateKey(settings::RegistryHandle root, const std::string& subKey,
                                   settings::RegistryHandle* result) {
  log_->Add("CreateKey(" + subKey + ")");
  if (root == refusedRoot_) return kErrorAccessDenied;
  return inner_.RegCreateKey(root, subKey, result);
}

long LoggingRegistry::RegSetValueEx(settings::RegistryHandle key, const std::string& valueName,
                                    std::uint32_t type, const std::uint8_t* data,
                                    std::uint32_t dataSize) {
  log_->Add("SetValue(" + valueName + ")");
  if (refusedHandles_.count(key) != 0) return kErrorAccessDenied;
  return inner_.RegSetValueEx(key, valueName, type, data, dataSize);
}

long LoggingRegistry::RegCloseKey(settings::RegistryHandle key) {
  refusedHandles_.erase(key);
  return inner_.RegCloseKey(key);
}

}  // namespace torvane::backup
