#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "settings/RegistryApi.h"

namespace torvane::settings {

// An open key: the predefined root it lies under and its path below that root.
struct OpenKey {
  RegistryHandle root = 0;
  std::vector<std::string> path;
};

// The key handles of a registry stand-in. Handles are 32-bit numbers, never 0 and never one
// of the predefined roots, which stay valid without being opened.
class HandleTable {
 public:
  // The key that a predefined root or an open handle stands for.
  std::optional<OpenKey> Find(RegistryHandle handle) const;
  // The key at subKey below a predefined root or an open handle; *error tells why not.
  std::optional<OpenKey> Resolve(RegistryHandle parent, const std::string& subKey,
                                 long* error) const;

  RegistryHandle Add(OpenKey key);
  // Closing a predefined root succeeds and changes nothing, as on Windows.
  long Close(RegistryHandle handle);

  std::size_t size() const { return open_.size(); }

 private:
  std::map<RegistryHandle, OpenKey> open_;
  RegistryHandle next_ = 1;
};

}  // namespace torvane::settings
