#pragma once

#include <string>

#include "settings/RegistryApi.h"
#include "support/CallLog.h"

namespace torvane::backup {

// Passes every call on to another registry and logs the creations and writes
// ("CreateKey(path)", "SetValue(name)"), so that a test sees their order among the calls of
// the other fakes.
class LoggingRegistry : public settings::RegistryApi {
 public:
  explicit LoggingRegistry(settings::RegistryApi& inner) : inner_(inner) {}

  void ShareLog(support::SharedCallLog log) { log_ = std::move(log); }
  const std::vector<std::string>& calls() const { return log_->calls(); }

  long RegOpenKey(settings::RegistryHandle root, const std::string& subKey,
                  settings::RegistryHandle* result) override;
  long RegQueryValueEx(settings::RegistryHandle key, const std::string& valueName,
                       std::uint32_t* type, std::uint8_t* data, std::uint32_t* dataSize) override;
  long RegCreateKey(settings::RegistryHandle root, const std::string& subKey,
                    settings::RegistryHandle* result) override;
  long RegSetValueEx(settings::RegistryHandle key, const std::string& valueName, std::uint32_t type,
                     const std::uint8_t* data, std::uint32_t dataSize) override;
  long RegCloseKey(settings::RegistryHandle key) override;

 private:
  settings::RegistryApi& inner_;
  support::SharedCallLog log_ = support::NewCallLog();
};

}  // namespace torvane::backup
