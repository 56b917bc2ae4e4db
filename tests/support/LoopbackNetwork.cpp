/*
 * Checks the names of this process's network interfaces.
 */
#include "support/LoopbackNetwork.h"

#include <net/if.h>

#include <string_view>

namespace torvane::support {

bool InLoopbackOnlyNetwork() {
  struct if_nameindex* interfaces = if_nameindex();
  // A failed listing counts as not isolated.
  if (interfaces == nullptr) return false;
  bool onlyLoopback = true;
  // The array ends with an entry whose index is 0.
  for (const struct if_nameindex* entry = interfaces; entry->if_index != 0; ++entry) {
    onlyLoopback = onlyLoopback && std::string_view(entry->if_name) == "lo";
  }
  if_freenameindex(interfaces);
  return onlyLoopback;
}

}  // namespace torvane::support
