#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings/HandleTable.h"
#include "settings/HiveDocument.h"
#include "settings/RegistryApi.h"

namespace torvane::support {

// An in-memory registry with the file hive's key and value semantics (names without regard
// to case, keys created with their ancestors), for tests of the registry's callers. It refuses
// opens, creates or writes on demand with ERROR_ACCESS_DENIED, holds values of any type, and
// counts the handles still open so that a test can see that every handle was closed.
class MemoryRegistry final : public settings::RegistryApi {
 public:
  struct Stored {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
  };

  MemoryRegistry();

  // Refusals on demand: RegOpenKey, RegCreateKey (an existing key as well), RegSetValueEx.
  void RefuseOpens(bool refuse) { refuseOpens_ = refuse; }
  void RefuseCreates(bool refuse) { refuseCreates_ = refuse; }
  void RefuseWrites(bool refuse) { refuseWrites_ = refuse; }

  // Plants a value directly, whatever the refusals.
  void PutValue(settings::RegistryHandle root, const std::string& path, const std::string& name,
                std::uint32_t type, std::vector<std::uint8_t> data);
  // A REG_SZ with its terminating NUL.
  void PutString(settings::RegistryHandle root, const std::string& path, const std::string& name,
                 const std::string& text);

  bool HasKey(settings::RegistryHandle root, const std::string& path) const;
  std::optional<Stored> Value(settings::RegistryHandle root, const std::string& path,
                              const std::string& name) const;
  std::size_t OpenHandles() const { return handles_.size(); }
  // How many RegSetValueEx calls were accepted.
  std::size_t Writes() const { return writes_; }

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
  settings::HiveDocument& DocumentOf(settings::RegistryHandle root);
  const settings::HiveDocument& DocumentOf(settings::RegistryHandle root) const;
  std::vector<std::string> PathOf(const std::string& path) const;

  settings::HiveDocument machine_;
  settings::HiveDocument user_;
  settings::HandleTable handles_;
  bool refuseOpens_ = false;
  bool refuseCreates_ = false;
  bool refuseWrites_ = false;
  std::size_t writes_ = 0;
};

}  // namespace torvane::support
