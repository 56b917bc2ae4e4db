#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "discovery/SsrpTarget.h"

namespace torvane::discovery {

// How the SSRP client asks and how long it listens.
struct SsrpSettings {
  std::vector<SsrpTarget> targets;
  // Listening ends once this long has passed without a new reply (counted from the request
  // until the first reply)...
  std::chrono::milliseconds quiet{0};
  // ...and in any case this long after the request.
  std::chrono::milliseconds wait{0};
};

inline constexpr const char* kSsrpTargetsVariable = "TORVANE_SSRP_TARGETS";
inline constexpr const char* kSsrpQuietVariable = "TORVANE_SSRP_QUIET_MS";
inline constexpr const char* kSsrpWaitVariable = "TORVANE_SSRP_WAIT_MS";

inline constexpr const char* kDefaultSsrpTargets = "255.255.255.255:1434";
inline constexpr std::chrono::milliseconds kDefaultSsrpQuiet{1000};
inline constexpr std::chrono::milliseconds kDefaultSsrpWait{5000};

// $TORVANE_SSRP_TARGETS, $TORVANE_SSRP_QUIET_MS and $TORVANE_SSRP_WAIT_MS, each with its
// default when unset; raises a Failure for a value that is set but malformed.
SsrpSettings SsrpSettingsFromEnvironment();

// The warning for a malformed setting, naming the variable and its value, or std::nullopt when
// the settings are usable. Discovery raises that failure where it runs and ends silently, as on
// any of its failures; this is what tells the operator why the server list stays empty.
std::optional<std::string> SsrpSettingsWarning();

}  // namespace torvane::discovery
