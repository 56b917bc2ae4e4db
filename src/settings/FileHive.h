#pragma once

#include <filesystem>
#include <mutex>

#include "settings/HandleTable.h"
#include "settings/HiveFile.h"
#include "settings/RegistryApi.h"

namespace torvane::settings {

// The registry where there is no Windows registry: HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER
// each kept in a hive file of their own. Every call sees what other processes wrote (each hive
// is read again when its file changed, see HiveFile); a handle names a key, not a copy of it.
// A value stored again as it is takes no lock and writes nothing. Names are kept as
// UTF-8, the hive file's text; a name given in other bytes is taken as Windows-1252, as a
// name read from a file that regedit wrote is, so that both find the same key.
class FileHive final : public RegistryApi {
 public:
  // `home`: the user's home folder, below which no link of another account is followed (see
  // FindTrustedFile); without one, each hive's own folder is where that begins. `notice` is
  // told why a hive is not read, when that is not plain damage.
  FileHive(const std::filesystem::path& machineHive, const std::filesystem::path& userHive,
           const std::filesystem::path& home = {}, const HiveNotice& notice = {});

  long RegOpenKey(RegistryHandle root, const std::string& subKey, RegistryHandle* result) override;
  long RegQueryValueEx(RegistryHandle key, const std::string& valueName, std::uint32_t* type,
                       std::uint8_t* data, std::uint32_t* dataSize) override;
  long RegCreateKey(RegistryHandle root, const std::string& subKey,
                    RegistryHandle* result) override;
  long RegSetValueEx(RegistryHandle key, const std::string& valueName, std::uint32_t type,
                     const std::uint8_t* data, std::uint32_t dataSize) override;
  long RegCloseKey(RegistryHandle key) override;

 private:
  HiveFile& FileOf(RegistryHandle root);

  std::mutex mutex_;
  LockWaits waits_;
  HiveFile machine_;
  HiveFile user_;
  HandleTable handles_;
};

}  // namespace torvane::settings
