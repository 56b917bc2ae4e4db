#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "settings/RegistryApi.h"

struct HKEY__;

namespace torvane::settings {

// The Windows registry through its ANSI functions, in its 32-bit view. Texts cross into the
// system's ANSI code page here, so a character that the code page lacks does not survive a write.
// Key handles are handed out as small numbers that stand for the system's HKEY values, which are
// wider than 32 bits on 64-bit Windows.
class Win32Registry final : public RegistryApi {
 public:
  Win32Registry() = default;
  Win32Registry(const Win32Registry&) = delete;
  Win32Registry& operator=(const Win32Registry&) = delete;
  ~Win32Registry() override;

  long RegOpenKey(RegistryHandle root, const std::string& subKey, RegistryHandle* result) override;
  long RegQueryValueEx(RegistryHandle key, const std::string& valueName, std::uint32_t* type,
                       std::uint8_t* data, std::uint32_t* dataSize) override;
  long RegCreateKey(RegistryHandle root, const std::string& subKey,
                    RegistryHandle* result) override;
  long RegSetValueEx(RegistryHandle key, const std::string& valueName, std::uint32_t type,
                     const std::uint8_t* data, std::uint32_t dataSize) override;
  long RegCloseKey(RegistryHandle key) override;

 private:
  HKEY__* Find(RegistryHandle key) const;
  RegistryHandle Adopt(HKEY__* parent, RegistryHandle parentNumber, HKEY__* opened);

  std::map<RegistryHandle, HKEY__*> open_;
  RegistryHandle next_ = 1;
};

}  // namespace torvane::settings
