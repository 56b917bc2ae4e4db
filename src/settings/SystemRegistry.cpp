#include "settings/SystemRegistry.h"

#ifdef _WIN32
#include "settings/Win32Registry.h"
#else
#include "settings/FileHive.h"
#include "settings/HiveLocations.h"
#endif

namespace torvane::settings {

std::unique_ptr<RegistryApi> CreateSystemRegistry(
    [[maybe_unused]] const std::function<void(const std::string&)>& notice) {
#ifdef _WIN32
  return std::make_unique<Win32Registry>();
#else
  return std::make_unique<FileHive>(MachineHivePath(), UserHivePath(), HomeFolder(), notice);
#endif
}

}  // namespace torvane::settings
