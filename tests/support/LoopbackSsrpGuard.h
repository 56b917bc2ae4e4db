#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "common/Failure.h"
#include "discovery/SsrpSettings.h"
#include "discovery/SsrpTarget.h"

namespace torvane::support {

// Why this process must not run server discovery, or nothing when $TORVANE_SSRP_TARGETS
// names loopback addresses only. Unset means the broadcast default, so it is refused too.
inline std::optional<std::string> UnsafeSsrpTargets() {
  const char* text = std::getenv(discovery::kSsrpTargetsVariable);
  if (text == nullptr) return std::string(discovery::kSsrpTargetsVariable) + " is not set";
  try {
    for (const auto& target : discovery::ParseSsrpTargets(text)) {
      if (!target.IsLoopback()) {
        return std::string(discovery::kSsrpTargetsVariable) + " names " + target.ToString() +
               ", which is not loopback";
      }
    }
  } catch (const Failure& failure) {
    return failure.description();
  }
  return std::nullopt;
}

}  // namespace torvane::support
