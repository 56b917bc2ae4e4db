#pragma once

#include <string>

namespace torvane::support {

// A key of the test's own under HKEY_CURRENT_USER\Software\<parent>, removed with all it holds
// when the object goes, so that tests can run in parallel against the one registry of the
// Wine prefix. The key itself is left for the test to create.
class OwnRegistryKey {
 public:
  explicit OwnRegistryKey(const std::string& parent);
  ~OwnRegistryKey();
  OwnRegistryKey(const OwnRegistryKey&) = delete;
  OwnRegistryKey& operator=(const OwnRegistryKey&) = delete;

  // Relative to HKEY_CURRENT_USER.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace torvane::support
