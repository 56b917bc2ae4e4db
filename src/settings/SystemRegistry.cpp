/*
 * Picks the RegistryApi implementation at compile time and hands the caller sole ownership of it,
 * behind the platform-neutral interface.
 */
#include "settings/SystemRegistry.h"

#ifdef _WIN32
#include "settings/Win32Registry.h"
#else
#include "settings/FileHive.h"
#include "settings/HiveLocations.h"
#endif

namespace torvane::settings {

std::unique_ptr<RegistryApi> CreateSystemRegistry() {
#ifdef _WIN32
  return std::make_unique<Win32Registry>();
#else
  return std::make_unique<FileHive>(MachineHivePath(), UserHivePath());
#endif
}

}  // namespace torvane::settings
