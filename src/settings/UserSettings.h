#pragma once

#include <string>

#include "settings/RegistryApi.h"

namespace torvane::settings {

// The per-user settings store: string settings by application name, section and key, kept at
// HKEY_CURRENT_USER\Software\<application>\<section>, value <key>, REG_SZ.
class UserSettings {
 public:
  explicit UserSettings(RegistryApi& registry);

  // A missing setting reads as empty text.
  std::string GetSetting(const std::string& application, const std::string& section,
                         const std::string& key) const;

  // Raises a Failure when the setting cannot be written.
  void SaveSetting(const std::string& application, const std::string& section,
                   const std::string& key, const std::string& value) const;

 private:
  RegistryApi& registry_;
};

}  // namespace torvane::settings
