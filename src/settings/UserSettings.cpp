/*
 * Reads and writes per-user text values through a RegistryApi that the caller owns and must keep
 * alive. Each call builds the section's key path, holds the key in a scope guard for that one call
 * and keeps nothing between calls. Reading turns a refusal into empty text, while writing throws a
 * Failure with the registry's code.
 */
#include "settings/UserSettings.h"

#include <cstdint>
#include <vector>

#include "common/ApplicationName.h"
#include "common/Failure.h"
#include "settings/SettingsMessages.h"

namespace torvane::settings {

namespace {

std::string SectionKey(const std::string& application, const std::string& section) {
  return "Software\\" + application + "\\" + section;
}

// Opened keys are closed on every way out, a failure included.
class OpenedKey {
 public:
  explicit OpenedKey(RegistryApi& registry) : registry_(registry) {}
  // A copy would close the same handle a second time.
  OpenedKey(const OpenedKey&) = delete;
  OpenedKey& operator=(const OpenedKey&) = delete;
  ~OpenedKey() {
    if (handle != 0) registry_.RegCloseKey(handle);
  }

  RegistryHandle handle = 0;

 private:
  RegistryApi& registry_;
};

Failure SaveFailure(long code, const std::string& section, const std::string& key) {
  return Failure(static_cast<std::int32_t>(code), std::string(kSaveFailed) + section + "\\" + key,
                 ApplicationName());
}

}  // namespace

UserSettings::UserSettings(RegistryApi& registry) : registry_(registry) {}

std::string UserSettings::GetSetting(const std::string& application, const std::string& section,
                                     const std::string& key) const {
  OpenedKey opened(registry_);
  if (registry_.RegOpenKey(kHkeyCurrentUser, SectionKey(application, section), &opened.handle) !=
      kErrorSuccess) {
    return {};
  }
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  // The first query only learns type and size. A number or an expandable string reads as empty,
  // just like a missing value.
  if (registry_.RegQueryValueEx(opened.handle, key, &type, nullptr, &size) != kErrorSuccess ||
      type != kRegSz) {
    return {};
  }
  std::vector<std::uint8_t> data(size);
  if (registry_.RegQueryValueEx(opened.handle, key, &type, data.data(), &size) != kErrorSuccess) {
    return {};
  }
  // The second query may report fewer bytes than the buffer was sized for, so the unused tail goes
  // before the scan.
  data.resize(size);
  // Stored text may lack its terminator or carry bytes after it: 61 62 00 7A gives "ab", and 61 62
  // alone gives the same.
  std::size_t end = 0;
  while (end < data.size() && data[end] != 0) ++end;
  return std::string(data.begin(), data.begin() + static_cast<long>(end));
}

void UserSettings::SaveSetting(const std::string& application, const std::string& section,
                               const std::string& key, const std::string& value) const {
  OpenedKey opened(registry_);
  if (const long code = registry_.RegCreateKey(kHkeyCurrentUser, SectionKey(application, section),
                                               &opened.handle);
      code != kErrorSuccess) {
    throw SaveFailure(code, section, key);
  }
  std::vector<std::uint8_t> data(value.begin(), value.end());
  // The terminator counts in the stored size, so "abc" is written as 4 bytes and an empty value as
  // 1.
  data.push_back(0);
  if (const long code = registry_.RegSetValueEx(opened.handle, key, kRegSz, data.data(),
                                                static_cast<std::uint32_t>(data.size()));
      code != kErrorSuccess) {
    throw SaveFailure(code, section, key);
  }
}

}  // namespace torvane::settings
